/*
 * Tests the editor's access-password box and Set button, and how the main window asks for that
 * password. The password lives in the pw field of the first record in the table's index order; Set
 * trims blanks and refuses characters outside Windows-1252 and text over 20 characters, and an
 * empty value removes the lock. ModalDriver polls for modal windows on a 5 ms timer and answers
 * them, so the main window's blocking Edit list button can be driven from the test. The last two
 * tests check that the password is asked once per run and that a new one is only asked at the next
 * start.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include "editor_fixture.h"
#include "kf/pasw.h"
#include "typing.h"

namespace kf::test {
namespace {

using EditorPasswordTest = EditorFixture;

TEST_F(EditorPasswordTest, SettingAPasswordOnAnEmptyTableMakesARecordHoldingOnlyIt) {
    Tfedit& e = Open();
    Child<QTimer>(e, "Timer1")->stop();
    PassBox().setText("  hush ");
    SetButton().click();
    EXPECT_EQ(State().AccessPassword, "hush") << "blanks around it are removed";
    // Also taken as accepted, so the run needs no further password dialog for it.
    EXPECT_EQ(State().AcceptedPassword, "hush");
    // The record made holds only pw; every other field is empty.
    const auto stored = CloseAndReadBack("hush");
    EXPECT_FALSE(std::filesystem::exists(program_.file("data.dbf"))) << "sealed, not plain";
    ASSERT_EQ(stored.size(), 1u);
    const Account& a = stored[0].account;
    for (const std::string* field :
         {&a.username, &a.password, &a.service, &a.date, &a.days, &a.notes})
        EXPECT_EQ(*field, "");
    EXPECT_EQ(a.pw, "hush");
}

TEST_F(EditorPasswordTest, ThePasswordLandsInTheFirstAccountInTheTablesOrder) {
    Open({{"zed", "", "yahoo", "", "", "", "old"}});
    PassBox().setText("new");
    SetButton().click();
    // "demo" comes before "yahoo" in the order of service and user name.
    Add("demo");
    // Add("demo") makes a record that comes before zed's yahoo in the index, so the password ends
    // up in it and not in zed's.
    ASSERT_EQ(CloseAndReadBack("new").size(), 2u);
    ASSERT_TRUE(StartWithPasswords({"new"}));
    EXPECT_EQ(State().AccessPassword, "new");
    // GoTop goes to the first record of the index, where pw now holds the password.
    Table().GoTop();
    EXPECT_EQ(Trim(Table().GetCField("pw")), "new");
    EXPECT_EQ(Trim(Table().GetCField("service")), "demo");
}

TEST_F(EditorPasswordTest, AnEmptyPasswordRemovesTheLock) {
    Open({{"joe", "", "demo", "", "", "", "lock"}});
    // The box shows the current access password when the editor opens.
    EXPECT_EQ(PassBox().text(), "lock");
    PassBox().clear();
    SetButton().click();
    const auto stored = CloseAndReadBack();
    EXPECT_EQ(stored[0].account.pw, "");
    // Start asks nothing, and the main window lets the list open without a password dialog.
    ASSERT_TRUE(Start());
    EXPECT_EQ(State().AccessPassword, "");
    EXPECT_TRUE(form_->autorizacion());
}

TEST_F(EditorPasswordTest, APasswordTheTableCannotHoldIsRefused) {
    Open({{"joe", "", "demo", "", "", "", "old"}});
    PassBox().setFocus();
    PassBox().selectAll();
    // TypeText sends the four Cyrillic letters as key presses.
    TypeText(&PassBox(), QString::fromUtf8("\u043A\u043B\u044E\u0447"));
    EXPECT_EQ(PassBox().text(), "old") << "each key is taken back";
    // Processing events lets any queued message show before the boxes are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.size(), 1u) << "one message for the keys typed ahead of it";
    // However it got into the box, Set refuses it.
    PassBox().setText(QString::fromUtf8("\u043A\u043B\u044E\u0447"));
    SetButton().click();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_.back().text,
              "The character U+043A CYRILLIC SMALL LETTER KA cannot be stored. Please use only "
              "characters of the Windows-1252 set.");
    EXPECT_EQ(State().AccessPassword, "old");

    // The euro sign is in Windows-1252 and is stored as the single byte 0x80.
    PassBox().setText(QString::fromUtf8("\u20ACuro"));
    SetButton().click();
    EXPECT_EQ(State().AccessPassword, "\x80uro");
    EXPECT_EQ(CloseAndReadBack("\x80uro")[0].account.pw, "\x80uro");
    // The dialog turns the typed € into the same byte, so the Unicode text opens the list.
    ASSERT_TRUE(StartWithPasswords({QString::fromUtf8("\u20ACuro")}));
    EXPECT_TRUE(form_->autorizacion()) << "given at the start";
}

// A passphrase longer than the 20 characters of pw is refused at Set, never cut: the box keeps
// it, the old password stays, and the password dialog, which compares exactly what is typed,
// never takes a cut-off copy of it.
TEST_F(EditorPasswordTest, APasswordLongerThanTheFieldIsRefusedAtSetNotCut) {
    Open({{"joe", "", "demo", "", "", "", "old"}});
    // correct, horse and battery! are 7 + 5 + 8 characters plus two blanks, 22 in all, two more
    // than pw holds.
    const QString passphrase = "correct horse battery!";  // 22 characters
    PassBox().setFocus();
    PassBox().selectAll();
    QGuiApplication::clipboard()->setText(passphrase);
    // The paste puts all 22 characters into the box; Set is what refuses them.
    QTest::keyClick(&PassBox(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(PassBox().text(), passphrase);
    SetButton().click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "The text has 22 characters and cannot be stored. Please use at most 20 characters "
              "here.");
    EXPECT_EQ(PassBox().text(), passphrase) << "the box keeps it";
    EXPECT_EQ(State().AccessPassword, "old");
    EXPECT_EQ(State().AcceptedPassword, "");

    // Twenty characters fit; the blanks around them are not part of the password.
    PassBox().selectAll();
    // Trimmed, correct horse batter is 7 + 1 + 5 + 1 + 6 = 20 characters, exactly the limit, so no
    // box is added.
    QTest::keyClicks(&PassBox(), "  correct horse batter  ");
    SetButton().click();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(State().AccessPassword, "correct horse batter");
    EXPECT_EQ(CloseAndReadBack("correct horse batter")[0].account.pw, "correct horse batter");

    boxes_.clear();
    // The dialog compares the whole typed text with the stored 20 characters, so the 22-character
    // passphrase is refused.
    EXPECT_FALSE(StartWithPasswords({passphrase})) << "the whole passphrase is not it";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "This is not the access password of the account list. Please type it again.");
    // Drops the main form and data module so the next start builds both afresh.
    form_.reset();
    dmod_.reset();
    EXPECT_TRUE(StartWithPasswords({"correct horse batter"}));
}

// Answers every modal window the main window opens: the password dialog with a text, the
// editor through a test step that ends by closing it.
class ModalDriver {
  public:
    // The timer fires inside the modal loop a blocking click starts, so the test's click returns
    // only after Poll has answered or closed the window.
    ModalDriver() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    // Typed into each password dialog that appears.
    QString password;
    // Run on each editor before it is closed; does nothing by default.
    std::function<void(Tfedit&)> inEditor = [](Tfedit&) {};
    // Counts of password dialogs answered and editors opened.
    int asked = 0;
    int opened = 0;

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dlg = qobject_cast<TPasswordDlg*>(modal)) {
            ++asked;
            dlg->Password->setText(password);
            dlg->OKBtn->click();
        } else if (auto* editor = qobject_cast<Tfedit*>(modal); editor && editor->isVisible()) {
            ++opened;
            Child<QTimer>(*editor, "Timer1")->stop();
            inEditor(*editor);
            editor->close();
        }
    }
    QTimer timer_;
};

TEST_F(EditorPasswordTest, EditListAsksForThePasswordOncePerRun) {
    MakeTable({{"joe", "", "demo", "", "", "", "lock"}});
    ASSERT_TRUE(Start());
    // Made after Start, which asks nothing for this plain table, so only the Edit list button's
    // dialogs are answered.
    ModalDriver driver;
    driver.password = "wrong";
    Child<QPushButton>(*form_, "editbutton")->click();
    EXPECT_EQ(driver.asked, 1);
    EXPECT_EQ(driver.opened, 0) << "a wrong password opens nothing";
    driver.password = "lock";
    Child<QPushButton>(*form_, "editbutton")->click();
    Child<QPushButton>(*form_, "editbutton")->click();
    // The right password is asked once; the next click opens the editor without asking.
    EXPECT_EQ(driver.asked, 2);
    EXPECT_EQ(driver.opened, 2);
}

TEST_F(EditorPasswordTest, ANewPasswordIsNotAskedInThisRunButAtTheNextStart) {
    MakeTable({{"joe", "", "demo", "", "", "", "lock"}});
    ASSERT_TRUE(Start());
    {
        ModalDriver driver;
        driver.password = "lock";
        driver.inEditor = [](Tfedit& e) {
            // The pass box shows the access password given this run.
            EXPECT_EQ(Child<QLineEdit>(e, "pass")->text(), "lock");
            Child<QLineEdit>(e, "pass")->setText("fresh");
            Child<QPushButton>(e, "Setb")->click();
        };
        Child<QPushButton>(*form_, "editbutton")->click();
        driver.inEditor = [](Tfedit&) {};
        Child<QPushButton>(*form_, "editbutton")->click();
        // The new password was set in this run, so the reopened editor asks nothing.
        EXPECT_EQ(driver.asked, 1);
        EXPECT_EQ(driver.opened, 2);
    }
    form_.reset();
    dmod_.reset();
    int asked = 0;
    // The first password tried is the old one and is refused, so the dialog shows twice.
    ASSERT_TRUE(StartWithPasswords({"lock", "fresh"}, &asked));
    EXPECT_EQ(asked, 2) << "the old password no longer opens the list";
    EXPECT_EQ(State().AccessPassword, "fresh");
    ModalDriver driver;
    Child<QPushButton>(*form_, "editbutton")->click();
    EXPECT_EQ(driver.asked, 0) << "given at the start";
    EXPECT_EQ(driver.opened, 1);
}

}  // namespace
}  // namespace kf::test
