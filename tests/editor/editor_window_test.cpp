#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QWindow>
#include <algorithm>

#include "editor_fixture.h"
#include "kf/help.h"

namespace kf::test {
namespace {

using EditorWindowTest = EditorFixture;

const Account kJoe{"joe", "pw1", "demo", "", "", "", ""};

void SelectUser(TTzGrid& grid, TTzDbf& table, const std::string& user) {
    for (int row = 0; row < grid.RowCount(); ++row) {
        grid.SelectRow(row);
        if (TrimControl(table.GetCField("username")) == user) return;
    }
    ADD_FAILURE() << "no account " << user;
}

// Presses a key as the window system delivers it: to the window's focused control, and not
// at all while a modal window blocks the window.
void PressKey(QWidget& window, Qt::Key key) {
    QTest::keyClick(window.windowHandle(), key);
}

TEST_F(EditorWindowTest, EscapeCancelsACellEditAndOtherwiseKeepsTheEditorOpen) {
    Tfedit& e = Open({kJoe});
    ClickCell(0, 0);
    TypeInGrid("bob");
    ASSERT_NE(CellEditor(), nullptr);
    PressKey(e, Qt::Key_Escape);
    EXPECT_EQ(CellEditor(), nullptr);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(Trim(Table().GetCField("username")), "joe");

    for (const char* control : {"TzGrid1", "pass", "TzEdit1", "Setb"}) {
        Child<QWidget>(e, control)->setFocus();
        PressKey(e, Qt::Key_Escape);
        EXPECT_TRUE(e.isVisible()) << control;
    }
    // The close button still closes it, and what was typed is kept.
    Notes().setFocus();
    QTest::keyClicks(&Notes(), "kept");
    e.close();
    EXPECT_FALSE(e.isVisible());
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].account.notes, "kept");
}

// The darkest pixel of a cell and the longest unbroken run of drawn pixels along one of its
// pixel rows: a struck-through text has a run as long as the text is wide.
struct CellInk {
    int darkest = 255;
    int longestRun = 0;
    bool yellow = false;
};

CellInk InkOf(const QImage& image, const QRect& cell) {
    CellInk ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int run = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink.yellow = ink.yellow || c == QColor(255, 255, 0);
            const int grey = std::min({c.red(), c.green(), c.blue()});
            const bool drawn = grey < 235;
            ink.darkest = std::min(ink.darkest, grey);
            run = drawn ? run + 1 : 0;
            ink.longestRun = std::max(ink.longestRun, run);
        }
    }
    return ink;
}

TEST_F(EditorWindowTest, DeletedAccountsAreGreyedAndStruckThrough) {
    // Both are due for a visit: the deleted one must still not look live.
    Open({{"annabelle", "", "demo", DaysAgo(50), "60", "", ""},
          {"bertrand", "", "demo", DaysAgo(50), "60", "", ""},
          {"christina", "", "demo", "", "", "", ""}});
    SelectUser(Grid(), Table(), "bertrand");
    Button("berase").click();
    ASSERT_TRUE(Table().Deleted());
    SelectUser(Grid(), Table(), "christina");
    PassBox().setFocus();  // no focus highlight in the grid
    ASSERT_EQ(Grid().RowCount(), 3);

    const QImage image = Grid().viewport()->grab().toImage();
    const QFontMetrics metrics(Grid().font());
    const CellInk live = InkOf(image, Grid().CellRect(2, 0));
    const CellInk deleted = InkOf(image, Grid().CellRect(1, 0));
    const CellInk due = InkOf(image, Grid().CellRect(0, 0));
    EXPECT_LT(live.darkest, 80) << "live text is black";
    EXPECT_LT(live.longestRun, metrics.horizontalAdvance("christina") / 2);
    EXPECT_GE(deleted.darkest, 100) << "deleted text is grey";
    EXPECT_LT(deleted.darkest, 200) << "and still readable";
    EXPECT_GE(deleted.longestRun, metrics.horizontalAdvance("bertrand") - 2) << "struck through";
    EXPECT_TRUE(due.yellow);
    for (int column = 0; column < 5; ++column)
        EXPECT_FALSE(InkOf(image, Grid().CellRect(1, column)).yellow) << column;

    // Undeleted, it looks like the others again.
    SelectUser(Grid(), Table(), "bertrand");
    Button("berase").click();
    PassBox().setFocus();
    const QImage again = Grid().viewport()->grab().toImage();
    EXPECT_LT(InkOf(again, Grid().CellRect(1, 0)).darkest, 80);
    EXPECT_TRUE(InkOf(again, Grid().CellRect(1, 0)).yellow);
}

TEST_F(EditorWindowTest, ColumnsFitTheGridWithoutScrollingSideways) {
    std::vector<Account> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({"user" + std::to_string(i), "", "demo", "", "", "", ""});
    for (const auto& accounts : {std::vector<Account>{}, many}) {
        SCOPED_TRACE(accounts.size());
        Open(accounts);
        Grid().grab();  // laid out and painted
        EXPECT_EQ(Grid().verticalScrollBar()->isVisible(), !accounts.empty());
        EXPECT_FALSE(Grid().horizontalScrollBar()->isVisible());
        EXPECT_EQ(Grid().horizontalScrollBar()->maximum(), 0);
        const QRect days = Grid().CellRect(0, 4);
        EXPECT_LT(days.right(), Grid().viewport()->width());
        EXPECT_LE(QFontMetrics(Grid().font()).horizontalAdvance("Days"), days.width() - 4);
        EXPECT_LE(QFontMetrics(Grid().font()).horizontalAdvance("999"), days.width() - 4);
        Child<QTimer>(*editor_, "Timer1")->stop();
        CloseAndReadBack();
    }
}

// A help topic long enough to scroll.
void WriteLongHelp(const std::string& file) {
    std::string topic = "<topic context=\"10\" title=\"Editing accounts\">";
    for (int i = 0; i < 200; ++i) topic += "<p>Line " + std::to_string(i) + "</p>";
    WriteFileBytes(
        file, "<topic context=\"IDH_0\" title=\"Help\"><p>x</p></topic>\n" + topic + "</topic>\n");
}

TEST_F(EditorWindowTest, HelpFromTheModalEditorComesToTheFrontAndTakesInput) {
    MakeTable({kJoe});
    WriteLongHelp(program_.file("help.hlp"));
    ASSERT_TRUE(Start());
    bool answered = false;
    QPointer<QWidget> help;
    QRect place;
    AnswerNextDialog<Tfedit>([&](Tfedit& e) {
        answered = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        Child<TTzGrid>(e, "TzGrid1")->setFocus();
        PressKey(e, Qt::Key_F1);
        EXPECT_EQ(HelpFile::ShownContext(), "10");
        EXPECT_TRUE(QTest::qWaitFor([] {
            return QApplication::activeWindow() != nullptr &&
                   !qobject_cast<Tfedit*>(QApplication::activeWindow());
        }));
        help = QApplication::activeWindow();
        ASSERT_TRUE(help);
        EXPECT_TRUE(help->isVisible());
        // The desktop keeps it above the editor it explains.
        EXPECT_EQ(help->windowHandle()->transientParent(), e.windowHandle());
        auto* browser = help->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        QScrollBar* bar = browser->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), 0);
        PressKey(*help, Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum()) << "the help window takes keys";
        // The editor is still open, modal, and works once it is active again.
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &e);
        place = help->geometry();
        e.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        Child<TToolbarButton97>(e, "bhelp")->click();
        EXPECT_EQ(help->geometry(), place);
        EXPECT_EQ(HelpFile::ShownContext(), "IDH_0");
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }));
        e.close();
    });
    form_->editbuttonClick();
    EXPECT_TRUE(answered);
    // Help outlives the editor it was opened from.
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->geometry(), place) << "in its place";
    EXPECT_EQ(HelpFile::ShownContext(), "IDH_0");
    HelpFile::CloseWindow();
}

}  // namespace
}  // namespace kf::test
