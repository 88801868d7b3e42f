#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "kf/pasw.h"

namespace kf::test {
namespace {

using PasswordTest = AppFixture;

TEST_F(PasswordTest, Autorizacion) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    int asked = 0;
    // Answers the next password dialog with a text and OK or Cancel.
    auto answer = [&](const QString& text, bool ok) {
        AnswerNextDialog<TPasswordDlg>([&asked, text, ok](TPasswordDlg& dlg) {
            ++asked;
            EXPECT_EQ(dlg.windowTitle(), "Keyfarer Password");
            EXPECT_EQ(dlg.focusWidget(), dlg.Password);
            dlg.Password->setText(text);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
        });
    };

    State().AccessPassword = "";
    EXPECT_TRUE(form_->autorizacion()) << "no password";
    EXPECT_EQ(asked, 0);

    State().AccessPassword = "Secret";
    answer("secret", true);
    EXPECT_FALSE(form_->autorizacion()) << "wrong letter case";
    answer(" Secret", true);
    EXPECT_FALSE(form_->autorizacion()) << "blanks are not removed";
    answer("Secret", false);
    EXPECT_FALSE(form_->autorizacion()) << "right, then Cancel";
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(State().AcceptedPassword, "");

    answer("Secret", true);
    EXPECT_TRUE(form_->autorizacion()) << "right";
    EXPECT_EQ(State().AcceptedPassword, "Secret");
    EXPECT_TRUE(form_->autorizacion()) << "asked once per run";
    EXPECT_EQ(asked, 4);
}

// Each character typed shows as "*", whatever mark the desktop's style would show.
TEST_F(PasswordTest, TypedCharactersShowAsStars) {
    TPasswordDlg dialog;
    dialog.show();
    QTest::keyClicks(dialog.Password, "s3cr");
    EXPECT_EQ(dialog.Password->text(), "s3cr");
    EXPECT_EQ(dialog.Password->displayText(), "****");
}

// What is typed is compared as typed: characters the table cannot hold are not first turned
// into others.
TEST_F(PasswordTest, TypedPasswordIsComparedExactly) {
    MakeTable({{"joe", "pw", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    struct Case {
        std::string stored;  // Windows-1252, as the table holds it
        const char* typed;   // UTF-8
        bool opens;
    };
    const Case cases[] = {
        {"????", "\u043A\u043B\u044E\u0447", false},
        {"????", "????", true},
        {"\x80uro", "\u20ACuro", true},
        {"\x80uro", "?uro", false},
        {"\x80uro", "\u0080uro", false},
        {"caf\xE9", "caf\u00E9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        State().AccessPassword = c.stored;
        State().AcceptedPassword.clear();
        AnswerNextDialog<TPasswordDlg>([&c](TPasswordDlg& dlg) {
            dlg.Password->setText(QString::fromUtf8(c.typed));
            dlg.OKBtn->click();
        });
        EXPECT_EQ(Authorize(State(), form_.get()), c.opens);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PasswordTest, WrongPasswordConnectsNothing) {
    MakeTable({{"joe", "pw", "demo", "", "", "", "lock"}});
    ASSERT_TRUE(Start());
    ASSERT_EQ(State().AccessPassword, "lock");
    AnswerNextDialog<TPasswordDlg>([](TPasswordDlg& dlg) {
        dlg.Password->setText("nope");
        dlg.OKBtn->click();
    });
    form_->connect();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(opened_.empty());
}

TEST(PasswordDialogTest, Layout) {
    TPasswordDlg dlg;
    EXPECT_EQ(dlg.size(), QSize(236, 151));
    EXPECT_EQ(dlg.Password->geometry(), QRect(8, 27, 220, 21));
    EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.OKBtn->geometry(), QRect(66, 59, 77, 27));
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_EQ(dlg.CancelBtn->geometry(), QRect(152, 59, 77, 27));
    EXPECT_EQ(dlg.Label2->geometry(), QRect(0, 98, 236, 57));
    EXPECT_EQ(dlg.Label2->text(),
              "The password is required only one time in each session. Warning: private data "
              "will be displayed in next window!");
}

}  // namespace
}  // namespace kf::test
