#include <QTest>
#include <QWindow>

#include "editor_fixture.h"

namespace kf::test {
namespace {

using EditorKeysTest = EditorFixture;

const Account kJoe{"joe", "pw1", "demo", "", "", "", ""};

// Presses a key as the window system delivers it: shortcuts first, then the focused control.
void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

void TypeKeys(QWidget& window, const char* text) {
    for (; *text; ++text) QTest::keyClick(window.windowHandle(), *text);
}

// The editor from the keyboard alone: Insert and Ctrl+N add an account and open the service
// menu at its cell, typing fills it in, Ctrl+Z takes back an edit, Delete deletes and
// undeletes, Ctrl+Home and Ctrl+End go to the first and last account, Ctrl+Shift+Del packs.
TEST_F(EditorKeysTest, KeysAloneAddDeleteUndoAndPack) {
    Tfedit& e = Open({kJoe});
    ASSERT_TRUE(Grid().hasFocus());

    AnswerNextMenu("yahoo");
    PressKey(e, Qt::Key_Insert);
    ASSERT_TRUE(menuAt_) << "the service menu came up";
    // The blank account came first in the table's order, at the first row.
    EXPECT_EQ(*menuAt_, Grid().viewport()->mapToGlobal(Grid().CellRect(0, 0).bottomLeft()));
    TypeKeys(e, "amy");
    PressKey(e, Qt::Key_Return);
    PressKey(e, Qt::Key_Tab);
    TypeKeys(e, "secret");
    ASSERT_NE(CellEditor(), nullptr);
    PressKey(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CellEditor(), nullptr) << "the edit is taken back";
    EXPECT_EQ(Trim(Table().GetCField("username")), "amy");
    EXPECT_EQ(Trim(Table().GetCField("password")), "");

    AnswerNextMenu("github");
    PressKey(e, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(menuAt_);
    TypeKeys(e, "bob");
    PressKey(e, Qt::Key_Return);
    EXPECT_EQ(Table().RecCount(), 3);

    // In the table's order: demo joe, github bob, yahoo amy.
    PressKey(e, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Trim(Table().GetCField("username")), "amy");
    for (bool deleted : {true, false, true}) {
        PressKey(e, Qt::Key_Delete);
        EXPECT_EQ(Table().Deleted(), deleted);
    }
    PressKey(e, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Trim(Table().GetCField("username")), "joe");
    PressKey(e, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Table().RecCount(), 2);
    EXPECT_TRUE(boxes_.empty());

    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].account.username, "joe");
    EXPECT_EQ(stored[1].account.username, "bob");
    EXPECT_EQ(stored[1].account.service, "github");
    EXPECT_FALSE(stored[0].deleted || stored[1].deleted);
}

// An empty list shows that it has the keys, and Tab leaves it; Insert still adds from there.
TEST_F(EditorKeysTest, AnEmptyListLetsTabLeaveAndInsertAdd) {
    Tfedit& e = Open();
    Child<QTimer>(e, "Timer1")->stop();
    ASSERT_TRUE(Grid().hasFocus());
    PressKey(e, Qt::Key_Tab);
    EXPECT_FALSE(Grid().hasFocus());
    EXPECT_EQ(QApplication::focusWidget()->window(), &e);
    AnswerNextMenu("demo");
    PressKey(e, Qt::Key_Insert);
    ASSERT_TRUE(menuAt_);
    EXPECT_EQ(Table().RecCount(), 1);
    EXPECT_EQ(Trim(Table().GetCField("service")), "demo");
    EXPECT_TRUE(Grid().hasFocus()) << "the new account's user name is typed next";
}

// Shift+F10 and the Menu key open the grid's menu at the current cell, not at the mouse.
TEST_F(EditorKeysTest, ShiftF10AndTheMenuKeyOpenTheMenuAtTheCurrentCell) {
    Tfedit& e = Open({kJoe, {"amy", "", "yahoo", "", "", "", ""}});
    PressKey(e, Qt::Key_Down);
    PressKey(e, Qt::Key_Tab);
    const auto cell = [this] {
        return Grid().viewport()->mapToGlobal(Grid().CurrentCellRect().center());
    };
    AnswerNextMenu({});
    PressKey(e, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(menuAt_);
    EXPECT_EQ(*menuAt_, cell());
    EXPECT_TRUE(menuItems_.contains("Generate Password"));

    // The window system asks for the Menu key's menu where the mouse pointer is.
    AnswerNextMenu({});
    const QPoint pointer(2, 2);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, pointer, Grid().mapToGlobal(pointer));
    QApplication::sendEvent(&Grid(), &menuKey);
    ASSERT_TRUE(menuAt_);
    EXPECT_EQ(*menuAt_, cell());
}

}  // namespace
}  // namespace kf::test
