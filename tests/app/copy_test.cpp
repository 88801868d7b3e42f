#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "grid_menu.h"
#include "kf/clipboard.h"
#include "kf/pasw.h"
#include "kf/tz_grid.h"

namespace kf::test {
namespace {

using namespace std::chrono_literals;

// The main window with two accounts, the first one in index order guarded by "Secret", up
// and active so that its keys reach it.
class CopyTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        clipboard()->clear();
    }
    void TearDown() override {
        SetClipboardClearingTime(10s);
        clipboard()->clear();
        AppFixture::TearDown();
    }

    void StartWith(const std::string& accessPassword) {
        MakeTable({{"ann", "caf\xE9 \x80", "demo", "", "", "", accessPassword},
                   {"bob", "pw2", "github", "", "", "", ""}});
        ASSERT_TRUE(Start());
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        Grid().setFocus();
        Grid().SelectRow(0);
    }

    // Answers the next password dialog with this text, OK or Cancel; counts the dialogs.
    void AnswerPassword(const QString& text, bool ok) {
        AnswerNextDialog<TPasswordDlg>([this, text, ok](TPasswordDlg& dialog) {
            ++asked_;
            dialog.Password->setText(text);
            (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
        });
    }

    // The window is active again after a dialog, as it is for a person.
    void Press(Qt::Key key) {
        QApplication::setActiveWindow(form_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        QTest::keyClick(&Grid(), key, Qt::ControlModifier);
    }

    // The main window's list of accounts.
    TTzGrid& Grid() const { return *Child<TTzGrid>(*form_, "TzGrid1"); }

    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }

    int asked_ = 0;
};

TEST_F(CopyTest, CtrlBCopiesTheUserNameWithoutAskingForThePassword) {
    StartWith("Secret");
    const QAction& item = *Child<QAction>(*form_, "CopyUserItem");
    EXPECT_EQ(item.text(), "Copy User Name");
    EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    Press(Qt::Key_B);
    EXPECT_EQ(clipboard()->text(), "ann");
    EXPECT_EQ(clipboard()->mimeData()->data("x-kde-passwordManagerHint"), "secret");
    Grid().SelectRow(1);
    Press(Qt::Key_B);
    EXPECT_EQ(clipboard()->text(), "bob");
    EXPECT_EQ(asked_, 0);
}

TEST_F(CopyTest, CtrlCCopiesThePasswordOnceTheAccessPasswordIsGiven) {
    StartWith("Secret");
    const QAction& item = *Child<QAction>(*form_, "CopyPasswordItem");
    EXPECT_EQ(item.text(), "Copy Password");
    EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    clipboard()->setText("before");
    AnswerPassword("wrong", true);
    Press(Qt::Key_C);
    EXPECT_EQ(clipboard()->text(), "before");
    AnswerPassword("Secret", false);
    Press(Qt::Key_C);
    EXPECT_EQ(clipboard()->text(), "before") << "Cancel";
    AnswerPassword("Secret", true);
    Press(Qt::Key_C);
    EXPECT_EQ(clipboard()->text(), QString::fromUtf8("caf\u00E9 \u20AC"));
    EXPECT_EQ(clipboard()->mimeData()->data("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(asked_, 3);
    Grid().SelectRow(1);
    Press(Qt::Key_C);
    EXPECT_EQ(clipboard()->text(), "pw2");
    EXPECT_EQ(asked_, 3) << "asked once per run";
}

TEST_F(CopyTest, TheClipboardIsEmptyAgainAfterTheClearingTime) {
    SetClipboardClearingTime(100ms);
    StartWith("Secret");
    AnswerPassword("Secret", true);
    Press(Qt::Key_C);
    ASSERT_EQ(clipboard()->text(), QString::fromUtf8("caf\u00E9 \u20AC"));
    EXPECT_TRUE(QTest::qWaitFor([] { return clipboard()->text().isEmpty(); }, 5000));
}

TEST_F(CopyTest, ClosingTheProgramClearsOurCopy) {
    StartWith("");
    Press(Qt::Key_C);
    EXPECT_EQ(clipboard()->text(), QString::fromUtf8("caf\u00E9 \u20AC")) << "no access password";
    form_->close();
    EXPECT_EQ(clipboard()->text(), "");
}

TEST_F(CopyTest, ClosingTheProgramLeavesWhatOthersCopiedSince) {
    StartWith("");
    Press(Qt::Key_B);
    clipboard()->setText("theirs");
    form_->close();
    EXPECT_EQ(clipboard()->text(), "theirs");
}

// The right button selects the row under it; the grid's menu copies from that account.
TEST_F(CopyTest, TheGridsMenuCopiesTheAccountUnderTheMouse) {
    StartWith("Secret");
    TTzGrid& grid = Grid();
    QMenu& menu = *Child<QMenu>(*form_, "GridMenu");
    auto choose = [&](int row, const QString& text) {
        RightClickRow(grid, row);
        Choose(menu, text);
    };
    choose(1, "Copy User Name");
    EXPECT_EQ(clipboard()->text(), "bob");
    AnswerPassword("Secret", true);
    choose(0, "Copy Password");
    EXPECT_EQ(clipboard()->text(), QString::fromUtf8("caf\u00E9 \u20AC"));
    EXPECT_EQ(asked_, 1);
}

TEST_F(CopyTest, NothingIsCopiedWithoutAnAccount) {
    MakeTable({});
    ASSERT_TRUE(Start());
    clipboard()->setText("before");
    form_->copyuser();
    form_->copypassword();
    EXPECT_EQ(clipboard()->text(), "before");
}

}  // namespace
}  // namespace kf::test
