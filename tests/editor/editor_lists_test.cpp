#include <sys/stat.h>

#include <QPushButton>
#include <filesystem>

#include "editor_fixture.h"
#include "kf/file_chooser.h"
#include "kf/password_generator.h"
#include "kf/pasw.h"
#include "temp_dir.h"

namespace kf::test {
namespace {

const QString kImport = QString::fromUtf8("Import\u2026");
const QString kExport = QString::fromUtf8("Export\u2026");

// The editor with the file dialog answered by the test.
class EditorListsTest : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        SetFileChooserHandler([this](const FileChooserRequest& request) {
            requests_.push_back(request);
            return chosen_;
        });
    }
    void TearDown() override {
        SetFileChooserHandler(nullptr);
        EditorFixture::TearDown();
    }

    // Picks an item of the grid's right-click menu.
    void Pick(const QString& item) {
        AnswerNextMenu(item);
        RightClickGrid(0);
        ASSERT_TRUE(menuAt_);
    }

    // Starts the program afresh on an empty table.
    void Reopen() {
        CloseAndReadBack();
        std::filesystem::remove(program_.file("data.dbf"));
        Open();
        editor_->Timer1->stop();
    }

    TempDir files_;
    std::optional<std::string> chosen_;
    std::vector<FileChooserRequest> requests_;
};

// What an account is apart from the access password.
auto Fields(const Account& a) {
    return std::tie(a.username, a.password, a.service, a.date, a.days, a.notes);
}

bool HasClass(const std::string& text, std::string_view characters) {
    return text.find_first_of(characters) != std::string::npos;
}

TEST_F(EditorListsTest, CtrlGPutsANewPasswordIntoTheSelectedAccount) {
    Open({{"amy", "", "github", "", "", "", ""}, {"bob", "old", "yahoo", "", "", "", ""}});
    Grid().SelectRow(0);
    QTest::keyClick(&Grid(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(boxes_.empty()) << "an empty password is replaced without asking";
    const std::string amys = EditorFixture::Trim(Table().GetCField("password"));
    EXPECT_EQ(amys.size(), 20u);
    for (std::string_view c : {kPasswordUpper, kPasswordLower, kPasswordDigits, kPasswordSymbols})
        EXPECT_TRUE(HasClass(amys, c)) << amys;

    // Replacing a password asks first; No, the default, keeps it.
    Grid().SelectRow(1);
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SetMessageBoxHandler([this, answer](const MessageBoxRequest& r) {
            boxes_.push_back(r);
            return answer;
        });
        QTest::keyClick(&Grid(), Qt::Key_G, Qt::ControlModifier);
    }
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "Replace the password of this account with a new one?");
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(boxes_[0].defaultNo);

    // Written as a typed value is: the row read back from the table holds it.
    form_->SafeGo(static_cast<std::int32_t>(Table().RecNo()));
    const std::string bobs = EditorFixture::Trim(Table().GetCField("password"));
    EXPECT_EQ(bobs.size(), 20u);
    EXPECT_NE(bobs, amys);
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].account.password, amys);
    EXPECT_EQ(stored[1].account.password, bobs);
}

// Chromium's form, with quotes, commas and line breaks in fields, and a row that does not fit.
const std::string kChromiumList =
    "name,url,username,password,note\n"
    "github.com,https://github.com/login,jane,\"p,w\"\"1\",\"first line\nsecond, line\"\n"
    "login.live.com,https://login.live.com/,\"doe, jane\",pw2,\n"
    "example.co.uk,https://www.example.co.uk/signin,joe,\"caf\xC3\xA9\",shop\n"
    "long.example,https://long.example/,joe,123456789012345678901,\n";

TEST_F(EditorListsTest, ImportAddsTheAccountsOfAChromiumList) {
    WriteFileBytes(files_.file("passwords.csv"), kChromiumList);
    Open({{"zed", "pw", "yahoo", "03/01/2024", "30", "", "Secret"}});
    chosen_ = files_.file("passwords.csv");
    Pick(kImport);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].choice, FileChoice::Open);
    EXPECT_NE(requests_[0].filter.find("*.csv"), std::string::npos);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "3 accounts imported, 1 skipped: row 5 password longer than 20 characters.");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Information);
    EXPECT_EQ(Grid().RowCount(), 4);

    // The same list again adds nothing.
    Pick(kImport);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text,
              "0 accounts imported, 4 skipped: row 2 already in the list, row 3 already in the "
              "list, row 4 already in the list, row 5 password longer than 20 characters.");
    EXPECT_EQ(Grid().RowCount(), 4);

    const auto stored = CloseAndReadBack();
    const std::vector<Account> expected = {
        {"zed", "pw", "yahoo", "03/01/2024", "30", "", ""},
        {"jane", "p,w\"1", "github", "", "", "first line\nsecond, line", "Secret"},
        {"doe, jane", "pw2", "hotmail", "", "60", "", ""},
        {"joe", "caf\xE9", "www_example_co_uk", "", "", "shop", ""},
    };
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Fields(stored[i].account), Fields(expected[i])) << i;
    // The imported github account comes first in the index now: it holds the access password.
    EXPECT_EQ(stored[1].account.pw, "Secret");
}

TEST_F(EditorListsTest, WhatCannotBeImportedIsSaidAndChangesNothing) {
    WriteFileBytes(files_.file("notes.txt"), "just some notes\n");
    WriteFileBytes(files_.file("broken.csv"), "url,username,password\n\"https://a.example/,x,y\n");
    Open({{"zed", "pw", "yahoo", "", "", "", ""}});
    struct Case {
        std::optional<std::string> file;
        std::string message;  // empty: no message
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {files_.file("missing.csv"), "Cannot open file " + files_.file("missing.csv")},
        {files_.file("notes.txt"),
         "The file is not a password list: its first row must name the columns url, username "
         "and password."},
        {files_.file("broken.csv"),
         "The file is not a valid CSV file: in row 2 a quote is out of place or a quoted field "
         "does not end."},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        chosen_ = c.file;
        Pick(kImport);
        if (c.message.empty()) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, c.message);
            EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
        }
    }
    EXPECT_EQ(CloseAndReadBack().size(), 1u);
}

TEST_F(EditorListsTest, ExportThenImportIntoAnEmptyTableGivesTheSameAccounts) {
    const std::vector<Account> accounts = {
        {"ann", "caf\xE9 \x80", "demo", "", "", "quotes \" and, commas", "Secret"},
        {"bob", "p,w\"2", "github", "", "", "two\r\nlines", ""},
        {"cy", "pw3", "hotmail", "", "60", "", ""},
        {"dee", "pw4", "www_example_co_uk", "", "", "", ""},
    };
    Open(accounts);
    chosen_ = files_.file("accounts.csv");

    // The access password comes first; Cancel exports nothing.
    AnswerNextDialog<TPasswordDlg>([](TPasswordDlg& dialog) { dialog.CancelBtn->click(); });
    Pick(kExport);
    EXPECT_TRUE(requests_.empty());
    EXPECT_FALSE(std::filesystem::exists(*chosen_));

    const mode_t mask = ::umask(0);
    AnswerNextDialog<TPasswordDlg>([](TPasswordDlg& dialog) {
        dialog.Password->setText("Secret");
        dialog.OKBtn->click();
    });
    Pick(kExport);
    ::umask(mask);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].choice, FileChoice::Save);
    EXPECT_EQ(requests_[0].suggested, "accounts.csv");
    struct stat st {};
    ASSERT_EQ(::stat(chosen_->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600);
    const std::string list = ReadFileBytes(*chosen_);
    EXPECT_EQ(list.substr(0, 33), "name,url,username,password,note\r\n");
    EXPECT_EQ(list.find("Secret"), std::string::npos) << "the access password stays";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.substr(0, 19), "4 accounts exported");

    Reopen();
    Pick(kImport);
    EXPECT_EQ(boxes_.back().text, "4 accounts imported.");
    const auto back = CloseAndReadBack();
    ASSERT_EQ(back.size(), accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i)
        EXPECT_EQ(Fields(back[i].account), Fields(accounts[i])) << i;
}

}  // namespace
}  // namespace kf::test
