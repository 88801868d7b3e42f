// The program on a sealed account list: opened with the access password before anything
// shows, refused when damaged or already open, sealed from an older readable list, unsealed
// on request, and every command working on it.
#include <sys/wait.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <filesystem>

#include "editor_fixture.h"
#include "kf/clipboard.h"
#include "kf/file_chooser.h"
#include "kf/file_replacement.h"
#include "kf/list_lock.h"
#include "kf/run_folder.h"
#include "kf/running_program.h"
#include "kf/sealed_file.h"
#include "run_program.h"
#include "seal_test_support.h"
#include "secret_search.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

// Joe's account is locked under lock; kSecrets holds the three of its values that must not be
// found in any file of the program or runtime folder.
const Account kJoe = {"joe@example.com", "Hunter2!pw", "demo", "", "", "my recovery words", "lock"};
const std::vector<std::string> kSecrets = {"joe@example.com", "Hunter2!pw", "my recovery words"};
const char* const kWrongPassword =
    "This is not the access password of the account list. Please type it again.";

// SetUp builds a plain table with Joe and seals it under lock, so each test starts from data.seal.
class SealedListTest : public EditorFixture {
  protected:
    // The program folder holds a list sealed under "lock" with Joe's account.
    void SetUp() override {
        EditorFixture::SetUp();
        MakeTable({kJoe});
        SealList("lock");
    }

    // Sorted names of the program folder's entries, for comparing the folder before and after a
    // start.
    std::vector<std::string> ProgramFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(program_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Has(const char* name) const { return fs::exists(program_.path() / name); }
    // Files in the program and runtime folders holding any of kSecrets; an empty result means none
    // does.
    std::vector<std::string> Leaks() const {
        return FilesHoldingSecrets({program_.path(), runtime_.path()}, kSecrets);
    }
};

TEST_F(SealedListTest, OpensWithItsPasswordBeforeAnyAccountShowsAndAsksNoMore) {
    int asked = 0;
    // Lock is refused because case counts and lock opens, so two asks and one wrong-password box.
    ASSERT_TRUE(StartWithPasswords({"Lock", "lock"}, &asked));
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, kWrongPassword);
    EXPECT_EQ(Child<TTzGrid>(*form_, "TzGrid1")->RowCount(), 1);
    EXPECT_EQ(State().AccessPassword, "lock");
    EXPECT_TRUE(form_->autorizacion()) << "given at the start";
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
}

TEST_F(SealedListTest, CancelEndsTheProgramAndChangesNothing) {
    const std::vector<std::string> before = ProgramFiles();
    const std::string sealed = ReadFileBytes(program_.file("data.seal"));
    // The only password given is wrong, and the start does not get past it.
    EXPECT_FALSE(StartWithPasswords({"wrong"}));
    EXPECT_EQ(ReadFileBytes(program_.file("data.seal")), sealed);
    std::vector<std::string> after = ProgramFiles();
    // data.lock may be left by the start and is not compared; every other file must be as it was.
    std::erase(after, "data.lock");
    EXPECT_EQ(after, before);
}

// Each damage is named with the file; the program writes nothing and asks no password.
TEST_F(SealedListTest, DamagedListIsNamedAndLeftAsItWas) {
    const std::string good = ReadFileBytes(program_.file("data.seal"));
    const std::string file = program_.file("data.seal");
    struct Case {
        std::string bytes;
        std::string says;
    };
    // One bit of a byte inside the file is flipped, which the checksum catches.
    std::string flipped = good;
    flipped[90] ^= 1;
    // 4u << 20 is 4194304, written at offset 12 and shown by the message as the KiB asked for;
    // Resum brings the checksum back in line so that this value, not the sum, is what gets
    // refused.
    std::string costly = good;
    PutU32(costly, 12, 4u << 20);
    Resum(costly);
    // In order: the file cut 7 bytes short, the flipped bit, bytes not in the sealed format, and
    // the oversized derivation.
    const Case cases[] = {
        {good.substr(0, good.size() - 7), file + " is damaged: it is cut short."},
        {flipped, file + " is damaged: its checksum does not match its contents."},
        {"PK\x03\x04 not ours", file + " is not a sealed account list."},
        {costly, file + " asks for a key derivation of 4194304 KiB and 1 passes, outside what "
                        "this program derives."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        WriteFileBytes(file, c.bytes);
        boxes_.clear();
        int asked = 0;
        EXPECT_FALSE(StartWithPasswords({"lock"}, &asked));
        // Damage is found before the password dialog, which never shows.
        EXPECT_EQ(asked, 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.says + "\r\nThe program must be closed.");
        EXPECT_EQ(ReadFileBytes(file), c.bytes);
        // Nothing is unpacked to data.dbf.
        EXPECT_FALSE(Has("data.dbf"));
        // Reset so the next case starts a new main form and data module.
        form_.reset();
        dmod_.reset();
    }
}

TEST_F(SealedListTest, ASecondStartIsRefusedBeforeThePasswordAndShowsTheFirst) {
    ASSERT_TRUE(StartWithPasswords({"lock"}));
    TForm1& first = *form_;
    first.hide();
    // A second main form with its own data module starts in the same program folder while the
    // first runs.
    Tdmod secondData;
    TForm1 second(secondData);
    boxes_.clear();
    int asked = 0;
    // Counts any password dialog that shows while the second start runs.
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&asked] {
        if (qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget())) ++asked;
    });
    answers.start(5);
    EXPECT_FALSE(second.FormCreate());
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Keyfarer is already running.");
    EXPECT_TRUE(QTest::qWaitFor([&first] { return first.isVisible(); }))
        << "the running program came to the front";
    // A new run clears the private folder's loose files: the socket is not one of them.
    EXPECT_EQ(RunFolders().size(), 1u) << "the refused start made no folder of its own";
    // After the run folder is removed, GetTempDir makes it again and the first program can still
    // be asked to show.
    RemoveRunFolder();
    form_->GetTempDir();
    EXPECT_TRUE(AskRunningProgramToShow(program_.path().string()));
}

TEST_F(SealedListTest, AnOlderReadableListIsSealedAtTheFirstRightPassword) {
    // Replaces the sealed list with a plain data.dbf and a plain copy named data.old.
    fs::remove(program_.file("data.seal"));
    MakeTable({kJoe});
    fs::copy_file(program_.file("data.dbf"), program_.file("data.old"));
    ASSERT_TRUE(Start()) << "an older list asks nothing at the start";
    AnswerNextDialog<TPasswordDlg>([](TPasswordDlg& dlg) {
        dlg.Password->setText("lock");
        dlg.OKBtn->click();
    });
    // The first right password seals the list: data.dbf is gone and data.old is sealed too.
    ASSERT_TRUE(form_->autorizacion());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("now sealed"), std::string::npos);
    EXPECT_FALSE(Has("data.dbf"));
    EXPECT_TRUE(LooksSealed(AsBytes(ReadFileBytes(program_.file("data.old")))));
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
    // Sealed once: the next right password says nothing more.
    State().AcceptedPassword.clear();
    AnswerNextDialog<TPasswordDlg>([](TPasswordDlg& dlg) {
        dlg.Password->setText("lock");
        dlg.OKBtn->click();
    });
    ASSERT_TRUE(form_->autorizacion());
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(SealedListTest, RemovingThePasswordAsksThenGivesBackAReadableTable) {
    ASSERT_TRUE(StartWithPasswords({"lock"}));
    Tfedit& e = OpenEditor();
    Child<QTimer>(e, "Timer1")->stop();
    // Yes/No questions are answered No, any other box Ok.
    boxes_.AnswerWith([](const MessageBoxRequest& r) {
        return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    });
    PassBox().clear();
    SetButton().click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("anyone who gets a copy"), std::string::npos);
    EXPECT_EQ(State().AccessPassword, "lock") << "No keeps the password";
    boxes_.AnswerWith([](const MessageBoxRequest& r) {
        return r.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    });
    // Now Yes: the lock is removed and the list unsealed.
    SetButton().click();
    EXPECT_EQ(State().AccessPassword, "");
    const auto stored = CloseAndReadBack();
    EXPECT_FALSE(Has("data.seal"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].account.username, kJoe.username);
    EXPECT_EQ(stored[0].account.pw, "");
    // The dbview tool reads the unsealed table and exits with 0.
    EXPECT_EQ(RunProgram({"dbview", "-e", "-o", "data.dbf"}, program_.path().string()), 0);
}

TEST_F(SealedListTest, ConnectCopyAndPackWorkOnIt) {
    ASSERT_TRUE(StartWithPasswords({"lock"}));
    const std::string before = ReadFileBytes(program_.file("data.seal"));
    // connect writes a file holding the password, listed in opened_, and writes the sealed list
    // again with the date of use.
    form_->connect();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_NE(ReadFileBytes(opened_[0]).find("Hunter2!pw"), std::string::npos);
    EXPECT_NE(ReadFileBytes(program_.file("data.seal")), before) << "the date of use is kept";
    // copypassword puts the password on the clipboard; ClearCopiedText empties it before the next
    // step.
    form_->copypassword();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hunter2!pw");
    ClearCopiedText();

    Tfedit& e = OpenEditor();
    Child<QTimer>(e, "Timer1")->stop();
    // berase then bpack remove Joe's record from the table.
    Button("berase").click();
    Button("bpack").click();
    // Packed away; the record that keeps the access password is all that is left.
    const auto stored = CloseAndReadBack("lock");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].account.username, "");
    EXPECT_EQ(stored[0].account.pw, "lock");
    EXPECT_FALSE(Has("data.dbf"));
}

// The import reaches the disk once, sealed; the export asks nothing more.
int sealedWrites = 0;
// Adds one for each finished replacement of data.seal, counted at its Renamed step; the counter is
// reset before each use.
void CountSealedWrites(ReplaceStep step, const std::string& target) {
    if (step == ReplaceStep::Renamed && target.ends_with("data.seal")) ++sealedWrites;
}

TEST_F(SealedListTest, ImportIsSealedOnceAndExportWorks) {
    ASSERT_TRUE(StartWithPasswords({"lock"}));
    Tfedit& e = OpenEditor();
    Child<QTimer>(e, "Timer1")->stop();
    TempDir files;
    std::string csv = "name,url,username,password,note\n";
    // Fifty rows, each with its own site and user name.
    for (int i = 0; i < 50; ++i)
        csv += "x,https://site" + std::to_string(i) + ".example/,u" + std::to_string(i) + ",p,\n";
    WriteFileBytes(files.file("in.csv"), csv);
    std::optional<std::string> chosen = files.file("in.csv");
    SetFileChooserHandler([&chosen](const FileChooserRequest&) { return chosen; });
    sealedWrites = 0;
    SetReplaceStepHook(CountSealedWrites);
    // All 50 rows reach the disk as one sealed write.
    e.importlist();
    SetReplaceStepHook(nullptr);
    EXPECT_EQ(sealedWrites, 1);
    EXPECT_EQ(Child<TTzGrid>(*form_, "TzGrid1")->RowCount(), 51);
    chosen = files.file("out.csv");
    // Export asks nothing, since the password was given at the start.
    int asked = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        if (qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget())) ++asked;
    });
    watch.start(5);
    e.exportlist();
    SetFileChooserHandler(nullptr);
    EXPECT_EQ(asked, 0);
    // The export is plain text, written to a folder Leaks does not search.
    EXPECT_NE(ReadFileBytes(files.file("out.csv")).find("Hunter2!pw"), std::string::npos);
    EXPECT_EQ(CloseAndReadBack("lock").size(), 51u);
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
}

// An added account and the service chosen for it are one change of the list.
TEST_F(SealedListTest, AnAddIsSealedOnce) {
    ASSERT_TRUE(StartWithPasswords({"lock"}));
    Tfedit& e = OpenEditor();
    Child<QTimer>(e, "Timer1")->stop();
    sealedWrites = 0;
    SetReplaceStepHook(CountSealedWrites);
    // Adding the account and choosing its service hotmail together make one sealed write.
    Add("hotmail");
    SetReplaceStepHook(nullptr);
    EXPECT_EQ(sealedWrites, 1);
    const auto stored = CloseAndReadBack("lock");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].account.service, "hotmail");
}

}  // namespace
}  // namespace kf::test
