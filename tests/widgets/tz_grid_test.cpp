#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "kf/tz_grid.h"
#include "message_box_recorder.h"
#include "table_fixture.h"
#include "typing.h"

namespace kf::test {
namespace {

class TzGridTest : public TableFixture {
  protected:
    QLineEdit* Editor() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return grid_.viewport()->findChild<QLineEdit*>();
    }
    MessageBoxRecorder boxes_;
    void Show(bool editing, std::vector<TColumn> columns = {{"User Name", "username", 100, false},
                                                            {"Service", "service", 80, true},
                                                            {"Date", "date", 74, false}}) {
        grid_.SetColumns(std::move(columns));
        grid_.SetEditing(editing);
        grid_.resize(300, 200);
        grid_.SetDataSource(&table_);
        grid_.show();
    }
    void Activate(QWidget& window) {
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    TTzGrid grid_;
};

// Whether a cell of a picture of the grid shows this colour anywhere.
bool Shows(const QImage& picture, const QRect& cell, const QColor& colour) {
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (picture.pixelColor(x, y) == colour) return true;
    return false;
}

TEST_F(TzGridTest, RowsFollowTheTableAndSelectionIsTheCurrentRecord) {
    Open({{"a", "s1", ""}, {"b", "s2", ""}, {"c", "s3", ""}});
    Show(false);
    EXPECT_EQ(grid_.RowCount(), 3);
    EXPECT_EQ(grid_.SelectedRow(), 0);
    table_.Go(3);
    EXPECT_EQ(grid_.SelectedRow(), 2);
    grid_.SelectRow(1);
    EXPECT_EQ(table_.RecNo(), 2);
    table_.ClearRecord();
    table_.SetCField("username", "d");
    table_.Append();
    EXPECT_EQ(grid_.RowCount(), 4);
    EXPECT_EQ(grid_.SelectedRow(), 3);
}

TEST_F(TzGridTest, KeysMoveTheSelection) {
    Open({{"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
    Show(false);
    grid_.setFocus();
    QTest::keyClick(&grid_, Qt::Key_Down);
    EXPECT_EQ(table_.RecNo(), 2);
    QTest::keyClick(&grid_, Qt::Key_End);
    EXPECT_EQ(table_.RecNo(), 3);
    QTest::keyClick(&grid_, Qt::Key_Up);
    EXPECT_EQ(table_.RecNo(), 2);
    QTest::keyClick(&grid_, Qt::Key_Home);
    EXPECT_EQ(table_.RecNo(), 1);
}

TEST_F(TzGridTest, DrawHookSeesEachRowAsCurrentAndPositionIsKept) {
    Open({{"a", "one", ""}, {"b", "two", ""}, {"c", "three", ""}});
    Show(false);
    table_.Go(2);
    table_.SetCField("username", "pending");  // an edit not yet written
    std::vector<std::string> seen;
    grid_.OnDrawDataCell = [&](TTzGrid& grid, QPainter& canvas, const QRect& rect,
                               const TColumn& field) {
        if (field.field != "service") return;
        seen.push_back(std::to_string(grid.DataSource()->RecNo()) + ":" +
                       grid.DisplayText(field).toStdString());
        if (grid.DataSource()->RecNo() == 3) canvas.fillRect(rect, Qt::yellow);
    };
    const QImage image = grid_.viewport()->grab().toImage();
    EXPECT_EQ(seen, (std::vector<std::string>{"1:one", "2:two", "3:three"}));
    EXPECT_EQ(image.pixelColor(grid_.CellRect(2, 1).center()), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(grid_.CellRect(1, 1).center()), QColor(Qt::yellow));
    EXPECT_EQ(table_.RecNo(), 2);
    EXPECT_EQ(table_.GetCField("username").substr(0, 7), "pending");
}

TEST_F(TzGridTest, DoubleClickSignalsWhenNotEditing) {
    Open({{"a", "", ""}, {"b", "", ""}});
    Show(false);
    QSignalSpy spy(&grid_, &TTzGrid::doubleClicked);
    QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, {}, grid_.CellRect(1, 0).center());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(table_.RecNo(), 2);
    QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, {}, QPoint(50, 5));  // title row
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(TzGridTest, EditingWritesTheCellAndReadOnlyColumnsRefuse) {
    Open({{"a", "svc", ""}, {"b", "svc", ""}});
    Show(true);
    grid_.setFocus();
    QTest::keyClicks(&grid_, "z");  // typing starts an edit of the user name
    auto* editor = grid_.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "oe");
    QTest::keyClick(editor, Qt::Key_Down);  // moving off the row posts the edit
    EXPECT_EQ(table_.RecNo(), 2);
    table_.Go(1);
    EXPECT_EQ(table_.GetCField("username").substr(0, 4), "zoe ");

    QTest::keyClick(&grid_, Qt::Key_Right);  // the read-only service column
    QTest::keyClicks(&grid_, "x");
    grid_.PostEdit();
    EXPECT_EQ(table_.GetCField("service").substr(0, 4), "svc ");

    QTest::keyClick(&grid_, Qt::Key_Right);  // the date column
    QTest::keyClick(&grid_, Qt::Key_F2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old editor
    editor = grid_.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("12/31/2001");
    QTest::keyClick(editor, Qt::Key_Return);
    table_.Go(1);
    EXPECT_EQ(table_.GetDField("date"), "12/31/2001");
}

TEST_F(TzGridTest, EscapeCancelsTheEdit) {
    Open({{"a", "", ""}});
    Show(true);
    grid_.setFocus();
    QTest::keyClicks(&grid_, "q");
    auto* editor = grid_.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    table_.Go(1);
    EXPECT_EQ(table_.GetCField("username").substr(0, 2), "a ");
}

TEST_F(TzGridTest, CellsHoldWindows1252TextAndRefuseOtherCharacters) {
    const std::string refusal =
        "The character U+043A CYRILLIC SMALL LETTER KA cannot be stored. Please use only "
        "characters of the Windows-1252 set.";
    Open({{"a", "svc", ""}});
    Show(true);
    grid_.setFocus();
    TypeText(&grid_, QString::fromUtf8("\u20AC"));  // the first key opens the cell
    ASSERT_NE(Editor(), nullptr);
    TypeText(Editor(), QString::fromUtf8("uro\u2122"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_TRUE(boxes_.empty());
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("username").substr(0, 6), "\x80uro\x99 ");
    EXPECT_EQ(grid_.DisplayText(grid_.Columns()[0]), QString::fromUtf8("\u20ACuro\u2122"));

    // A key that cannot be held does not even open the cell.
    TypeText(&grid_, QString::fromUtf8("\u043A"));
    EXPECT_EQ(Editor(), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, refusal);

    // Typed or pasted into an open cell, it is taken back.
    QTest::keyClick(&grid_, Qt::Key_F2);
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    TypeText(editor, QString::fromUtf8("ok \u043A\u043B\u044E\u0447"));
    editor->insert(QString::fromUtf8("!\u043A"));
    EXPECT_EQ(editor->text(), "ok ");
    QCoreApplication::processEvents();  // the message comes once the edit is taken back
    EXPECT_EQ(boxes_.size(), 2u) << "one message for the keys typed ahead of it";
    EXPECT_EQ(boxes_.back().text, refusal);
    QTest::keyClick(editor, Qt::Key_Return);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("username").substr(0, 3), "ok ");
}

// A text longer than its field is refused whole, pasted or typed, with a message that names
// the limit: the cell keeps what it had, and stays open while it holds too much.
TEST_F(TzGridTest, TextLongerThanItsFieldIsRefusedNotCut) {
    const auto refusal = [](int length) {
        return "The text has " + std::to_string(length) +
               " characters and cannot be stored. Please use at most 30 characters here.";
    };
    Open({{"a", "svc", ""}});
    Show(true);
    grid_.setFocus();
    QTest::keyClick(&grid_, Qt::Key_F2);
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    const QString full(30, QChar('x'));
    editor->selectAll();
    QGuiApplication::clipboard()->setText(full + "yz");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "a") << "the paste is taken back whole";
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.Texts(), std::vector<std::string>{refusal(32)});

    editor->selectAll();
    QGuiApplication::clipboard()->setText(full);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), full);
    QTest::keyClicks(editor, "yzw");
    EXPECT_EQ(editor->text(), full) << "keys past the limit are taken back";
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.size(), 2u) << "one message for the keys typed ahead of it";
    EXPECT_EQ(boxes_.back().text, refusal(31));
    QTest::keyClicks(editor, "v");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.size(), 3u) << "and one for a key typed after it";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("username"), full.toStdString());

    // However it got into the cell, it is not stored.
    QTest::keyClick(&grid_, Qt::Key_F2);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->setText(full + "y");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(Editor(), editor) << "the cell stays open";
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.back().text, refusal(31));
    QTest::keyClick(editor, Qt::Key_Escape);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("username"), full.toStdString());
}

TEST_F(TzGridTest, ImpossibleDateIsRefusedAndItsCellStaysOpen) {
    Open({{"a", "", ""}, {"b", "", ""}});
    Show(true);
    grid_.setFocus();
    QTest::keyClick(&grid_, Qt::Key_Right);
    QTest::keyClick(&grid_, Qt::Key_Right);  // the date column
    QTest::keyClick(&grid_, Qt::Key_F2);
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "13452026");  // an empty date is typed from its start
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(boxes_.Texts(),
              std::vector<std::string>{"'13/45/2026' is not a valid date. Type the date "
                                       "as MM/DD/YYYY, or leave it empty."});
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(Editor(), editor) << "the cell stays open";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(table_.RecNo(), 1) << "and the row stays current";
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(table_.GetDField("date").find_first_of("0123456789"), std::string::npos);

    struct Case {
        const char* typed;
        std::string stored;
    };
    for (const Case& c : {Case{"02302024", ""}, Case{"02292024", "02/29/2024"}, Case{"", ""}}) {
        SCOPED_TRACE(c.typed);
        editor = Editor();
        if (!editor) {
            QTest::keyClick(&grid_, Qt::Key_F2);
            editor = Editor();
        }
        ASSERT_NE(editor, nullptr);
        editor->clear();
        editor->setCursorPosition(0);
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        const bool refused = c.stored.empty() && *c.typed;
        EXPECT_EQ(Editor() != nullptr, refused);
        if (refused) continue;
        table_.Go(1);
        EXPECT_EQ(table_.GetDField("date"), c.stored.empty() ? DateLib::EmptyText() : c.stored);
    }
    EXPECT_EQ(boxes_.back().text,
              "'02/30/2024' is not a valid date. Type the date as MM/DD/YYYY, or leave it empty.");
}

// An edit belongs to its cell: clicking another cell of the row stores it there first.
TEST_F(TzGridTest, ClickingAnotherCellStoresTheEditInItsOwn) {
    Open({{"a", "svc", ""}});
    Show(true);
    grid_.setFocus();
    QTest::keyClicks(&grid_, "z");
    ASSERT_NE(Editor(), nullptr);
    QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, grid_.CellRect(0, 2).center());
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("username").substr(0, 2), "z ");
    EXPECT_EQ(table_.GetDField("date"), DateLib::EmptyText());
}

// However the grid gets a key or a double click while a cell is open, that cell stays the only
// one open and takes what is typed.
TEST_F(TzGridTest, OneCellIsEditedAtATime) {
    Open({{"a", "svc", ""}});
    Show(true);
    auto editors = [this] {
        Editor();
        return grid_.viewport()->findChildren<QLineEdit*>().size();
    };
    grid_.setFocus();
    QTest::keyClicks(&grid_, "z");
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    grid_.setFocus();
    QTest::keyClicks(&grid_, "y");
    QTest::keyClick(&grid_, Qt::Key_Backspace);
    QTest::keyClicks(&grid_, "x");
    EXPECT_EQ(editors(), 1);
    EXPECT_EQ(Editor(), editor);
    EXPECT_EQ(editor->text(), "zx");

    // A date the cell refuses keeps it open through a double click on another cell.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(&grid_, Qt::Key_Right);
    QTest::keyClick(&grid_, Qt::Key_Right);
    QTest::keyClick(&grid_, Qt::Key_F2);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "13452026");
    QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, {}, grid_.CellRect(0, 0).center());
    EXPECT_EQ(editors(), 1);
    EXPECT_EQ(Editor(), editor);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("username").substr(0, 3), "zx ");
}

// A read-only grid, such as the main window's list of many accounts, finds a row by what is
// typed: the first row with a cell that begins with it, whatever the case; any other key
// starts the lookup afresh, and a lookup that finds nothing leaves the selection.
TEST_F(TzGridTest, ARowIsFoundByTypingTheBeginningOfACell) {
    Open({{"zed", "github", ""}, {"amy", "Yahoo", ""}, {"bob", "demo", ""}, {"bea", "yandex", ""}});
    Show(false);
    grid_.setFocus();
    struct Step {
        const char* typed;  // nullptr: the Home key
        int row;
    };
    const Step steps[] = {{"y", 1}, {"an", 3}, {"x", 3},     {nullptr, 0},
                          {"B", 2}, {"e", 3},  {nullptr, 0}, {"GIT", 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed ? step.typed : "Home");
        if (step.typed)
            QTest::keyClicks(&grid_, step.typed);
        else
            QTest::keyClick(&grid_, Qt::Key_Home);
        EXPECT_EQ(grid_.SelectedRow(), step.row);
    }
    EXPECT_EQ(Editor(), nullptr) << "nothing is edited";
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("username").substr(0, 4), "zed ");

    // So does a pause longer than the desktop's keyboard interval.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(1);
    QTest::keyClicks(&grid_, "b");
    QTest::qWait(20);
    QTest::keyClicks(&grid_, "a");
    EXPECT_EQ(grid_.SelectedRow(), 1);
    QApplication::setKeyboardInputInterval(interval);
}

// What is typed into a read-only grid stays its lookup through keys that type nothing and do
// nothing: the Shift of "_" or a capital, the other modifiers, a dead key.
TEST_F(TzGridTest, KeysThatTypeNothingLeaveTheLookup) {
    Open({{"jane.doe", "github", ""}, {"jane_doe", "hotmail", ""}, {"Jane-Doe", "yahoo", ""}});
    Show(false);
    grid_.setFocus();
    TypeWithShift(&grid_, "jane_doe");
    EXPECT_EQ(grid_.SelectedRow(), 1);
    QTest::keyClick(&grid_, Qt::Key_Home);
    TypeWithShift(&grid_, "JANE-D");
    EXPECT_EQ(grid_.SelectedRow(), 2);
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Meta,
                        Qt::Key_Dead_Acute, Qt::Key_CapsLock}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&grid_, Qt::Key_Home);
        QTest::keyClicks(&grid_, "jane");
        QTest::sendKeyEvent(QTest::Click, &grid_, key, QString(), Qt::NoModifier);
        QTest::keyClicks(&grid_, "_");
        EXPECT_EQ(grid_.SelectedRow(), 1);
    }
}

// A cell too narrow for its value shows the whole value as its tooltip, on the current row
// and on any other, and leaves the table where it was; a value that fits needs none.
TEST_F(TzGridTest, AClippedCellShowsItsWholeValueAsTooltip) {
    const std::string longName = "a.very.long.user.name@example";
    Open({{"amy", "svc", ""}, {longName, "svc", ""}});
    Show(false);
    struct Case {
        int current;  // record
        int row, column;
        std::string tip;  // empty: none
    };
    const Case cases[] = {{1, 0, 0, ""}, {1, 1, 1, ""}, {1, 1, 0, longName}, {2, 1, 0, longName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip + " on row " + std::to_string(c.row));
        table_.Go(c.current);
        const QPoint at = grid_.CellRect(c.row, c.column).center();
        QHelpEvent hover(QEvent::ToolTip, at, grid_.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid_.viewport(), &hover);
        EXPECT_EQ(QToolTip::isVisible(), !c.tip.empty());
        if (!c.tip.empty()) {
            EXPECT_EQ(QToolTip::text().toStdString(), c.tip);
        }
        EXPECT_EQ(table_.RecNo(), c.current);
    }
    QToolTip::hideText();
}

// A drawing hook may paint a whole cell, as the due highlight does: the cell that has the keys
// still shows that it has them, and the others do not.
TEST_F(TzGridTest, TheCellWithTheKeysShowsOverWhatTheHookPaints) {
    Open({{"a", "one", ""}, {"b", "two", ""}});
    Show(false);
    grid_.OnDrawDataCell = [](TTzGrid&, QPainter& canvas, const QRect& rect, const TColumn&) {
        canvas.fillRect(rect, Qt::yellow);
    };
    Activate(grid_);
    grid_.setFocus();
    const QColor highlight = grid_.palette().highlight().color();
    const QImage picture = grid_.viewport()->grab().toImage();
    EXPECT_TRUE(Shows(picture, grid_.CellRect(0, 0), highlight));
    EXPECT_TRUE(Shows(picture, grid_.CellRect(0, 0), Qt::yellow));
    EXPECT_FALSE(Shows(picture, grid_.CellRect(0, 1), highlight));
    EXPECT_FALSE(Shows(picture, grid_.CellRect(1, 0), highlight));
}

// On a grid without rows the focus shows where typing would go, and Tab and Shift+Tab carry
// it to the other controls, as there are no cells to move between.
TEST_F(TzGridTest, AnEmptyGridShowsItHasTheKeysAndTabLeavesIt) {
    Open({});
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* grid = new TTzGrid(&window);
    grid->setGeometry(0, 30, 300, 150);
    grid->SetColumns({{"User Name", "username", 100, false}, {"Date", "date", 74, false}});
    grid->SetEditing(true);
    grid->SetDataSource(&table_);
    auto* after = new QLineEdit(&window);
    after->move(0, 190);
    window.show();
    Activate(window);
    const QColor highlight = grid->palette().highlight().color();
    const auto framed = [&] {
        return Shows(grid->viewport()->grab().toImage(), grid->CurrentCellRect(), highlight);
    };
    grid->setFocus();
    EXPECT_TRUE(framed());
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_FALSE(framed());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Backtab);
    EXPECT_TRUE(before->hasFocus());
}

// Shift+F10 and the Menu key, which asks where the mouse pointer happens to be, ask for the
// grid's menu at the cell that has the keys.
TEST_F(TzGridTest, ShiftF10AndTheMenuKeyAskForTheMenuAtTheCurrentCell) {
    Open({{"a", "one", ""}, {"b", "two", ""}});
    Show(true);
    grid_.setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy asked(&grid_, &QWidget::customContextMenuRequested);
    grid_.setFocus();
    QTest::keyClick(&grid_, Qt::Key_Down);
    QTest::keyClick(&grid_, Qt::Key_Tab);
    QTest::keyClick(&grid_, Qt::Key_F10, Qt::ShiftModifier);
    const QPoint pointer(3, 3);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, pointer, grid_.mapToGlobal(pointer));
    QApplication::sendEvent(&grid_, &menuKey);
    ASSERT_EQ(asked.count(), 2);
    for (const QList<QVariant>& request : asked)
        EXPECT_EQ(request.at(0).toPoint(), grid_.CellRect(1, 1).center());
    EXPECT_EQ(grid_.CurrentCellRect(), grid_.CellRect(1, 1));
}

// A column of digits takes digits only: another key neither opens its cell nor gets into an
// open one, and a message names it.
TEST_F(TzGridTest, ACellOfDigitsRefusesOtherCharacters) {
    const auto refusal = [](const char* character) {
        return std::string("The character '") + character +
               "' cannot be stored. Please use only the digits 0 to 9 here.";
    };
    Open({{"a", "svc", ""}});
    Show(true,
         {{"User Name", "username", 100, false}, {"Days", "days", 40, false, FieldChars::Digits}});
    grid_.setFocus();
    QTest::keyClick(&grid_, Qt::Key_Tab);
    QTest::keyClicks(&grid_, "a");
    EXPECT_EQ(Editor(), nullptr);
    QTest::keyClicks(&grid_, "6");
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClicks(Editor(), "x0");
    EXPECT_EQ(Editor()->text(), "60");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{refusal("a"), refusal("x")}));
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("days"), "60 ");
}

}  // namespace
}  // namespace kf::test
