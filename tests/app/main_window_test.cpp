/*
 * Tests the main window TForm1 through AppFixture. MakeTable writes the accounts, Start builds the
 * form on them, and each test then acts through the form's child controls, found by name. Results
 * are read from the table's current record (dmod_->misdatos), from opened_, which lists the
 * addresses the program opened, and from boxes_, which keeps the message boxes shown. The checks
 * cover layout, help topics, the notes field, the yellow highlight of due accounts, Escape,
 * type-ahead search, the grid's menu and deleted records.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <set>

#include "app_fixture.h"
#include "grid_menu.h"
#include "kf/edit.h"
#include "kf/help.h"
#include "kf/toolbar_button.h"
#include "kf/tz_edit.h"
#include "kf/tz_grid.h"
#include "kf/url_label.h"
#include "typing.h"

namespace kf::test {
namespace {

using MainWindowTest = AppFixture;

// The field goes through TrimControl so it compares equal to the plain names given to MakeTable.
std::string UserOf(TTzDbf& table) {
    return TrimControl(table.GetCField("username"));
}

// Marks the accounts of these users deleted in "data.dbf", as the editor leaves them until
// Pack.
void DeleteAccounts(const std::string& file, const std::set<std::string>& users) {
    // Opens the file with its own Tdmod, apart from the program's, setting the same encryption
    // procedures before any record is read.
    Tdmod maker;
    TTzDbf& t = maker.misdatos;
    t.SetDbfFileName(file);
    t.SetActive(true);
    t.SetEncrypt(EncryptProc, DecryptProc);
    // Records are numbered from 1 to RecCount. DeleteRec marks a record and keeps its place, so
    // the numbering stays valid during the loop.
    for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
        t.Go(n);
        if (users.count(UserOf(t))) t.DeleteRec();
    }
    // Closed before the test calls Start, which opens the same file.
    t.SetActive(false);
}

TEST_F(MainWindowTest, ControlsAtTheirPlaces) {
    ASSERT_TRUE(Start());
    TForm1& f = *form_;
    // The minimum size equals the maximum, so the window cannot be resized.
    EXPECT_EQ(f.size(), QSize(341, 264));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred horizontally on the primary screen's available area, within 3 pixels.
    EXPECT_LE(std::abs(f.geometry().center().x() - screen.center().x()), 3);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowContextHelpButtonHint);
    struct Case {
        const char* name;
        QRect place;
        int help;
    };
    // A help value of 0 means the control's help context is not checked.
    const Case cases[] = {
        {"TzGrid1", {8, 8, 324, 169}, 1},     {"TzEdit1", {8, 181, 324, 19}, 2},
        {"editbutton", {69, 214, 75, 25}, 3}, {"save", {197, 214, 75, 25}, 4},
        {"bajando", {66, 96, 209, 65}, 0},    {"mensaje", {71, 70, 199, 60}, 0},
        {"UrlLabel1", {95, 247, 152, 13}, 0},
    };
    for (const auto& c : cases) {
        QWidget* control = Child<QWidget>(f, c.name);
        EXPECT_EQ(control->geometry(), c.place) << c.name;
        if (c.help) {
            EXPECT_EQ(HelpContextOf(control), c.help);
        }
    }
    EXPECT_EQ(Child<QLabel>(f, "Image1")->pixmap().size(), QSize(198, 59));
    const QPushButton& editbutton = *Child<QPushButton>(f, "editbutton");
    const QPushButton& save = *Child<QPushButton>(f, "save");
    const QLabel& bajando = *Child<QLabel>(f, "bajando");
    const TTzGrid& grid = *Child<TTzGrid>(f, "TzGrid1");
    EXPECT_EQ(editbutton.text(), "&Edit List");
    EXPECT_EQ(save.text(), "&Connect");
    // As the default button, Connect is what Return presses.
    EXPECT_TRUE(save.isDefault());
    EXPECT_EQ(bajando.text(), "Actualizing information...");
    EXPECT_FALSE(bajando.isVisible());
    EXPECT_EQ(Child<TUrlLabel>(f, "UrlLabel1")->toolTip(), "Click to connect with Morvale website");
    EXPECT_TRUE(Child<TTzEdit>(f, "TzEdit1")->isReadOnly());
    EXPECT_FALSE(grid.Editing());
    ASSERT_EQ(grid.Columns().size(), 2u);
    EXPECT_EQ(grid.Columns()[0].title, "User Name");
    EXPECT_EQ(grid.Columns()[0].width, 166);
    EXPECT_EQ(grid.Columns()[1].title, "Service");
    EXPECT_EQ(grid.Columns()[1].width, 125);
}

TEST_F(MainWindowTest, HelpShowsTheTopicOfTheControl) {
    ASSERT_TRUE(Start());
    // IDH_0 is the topic the grid menu's Help item shows; the others must exist as well.
    for (const char* context : {"IDH_0", "1", "2", "3", "4", "10", "11", "12"})
        EXPECT_TRUE(HelpFile::Find(context)) << "help.hlp has no topic " << context;
    // The window is made active so F1 reaches the control that has the focus.
    QApplication::setActiveWindow(form_.get());
    struct Case {
        const char* control;
        const char* topic;
    };
    for (Case c :
         {Case{"TzGrid1", "1"}, Case{"TzEdit1", "2"}, Case{"editbutton", "3"}, Case{"save", "4"}}) {
        QWidget* control = Child<QWidget>(*form_, c.control);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        EXPECT_EQ(HelpFile::ShownContext(), c.topic);
    }
    HelpFile::CloseWindow();
}

TEST_F(MainWindowTest, AboutLinkOpensTheMakersSite) {
    ASSERT_TRUE(Start());
    QTest::mouseClick(Child<TUrlLabel>(*form_, "UrlLabel1"), Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].rfind("http://", 0), 0u);
}

TEST_F(MainWindowTest, NotesFollowTheSelectedRow) {
    MakeTable({{"a", "", "demo", "", "", "first note", ""},
               {"b", "", "demo", "", "", "second note", ""}});
    ASSERT_TRUE(Start());
    const TTzEdit& notes = *Child<TTzEdit>(*form_, "TzEdit1");
    EXPECT_EQ(notes.text(), "first note");
    // Selecting a row moves the current record, and the notes field shows that record's note.
    Child<TTzGrid>(*form_, "TzGrid1")->SelectRow(1);
    EXPECT_EQ(notes.text(), "second note");
}

// The due highlight, read from the painted pixels of each row's first cell.
TEST_F(MainWindowTest, DueAccountsArePaintedYellow) {
    struct Case {
        std::string days;
        int ago;  // days since the last connection; negative: in the future
        bool yellow;
    };
    // Case i becomes account user(10+i), in order, so row i of the grid shows case i.
    const Case cases[] = {
        {"60", 44, false},  {"60", 45, true},  {" 7 ", 3, true},   {" 7 ", 2, false},
        {"6a", 300, false}, {"3", 300, false}, {"60", -50, false}, {"", 300, false},
    };
    std::vector<Account> accounts;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        accounts.push_back({"user" + std::to_string(10 + i), "", "demo", DaysAgo(cases[i].ago),
                            cases[i].days, "", ""});
    MakeTable(accounts);
    ASSERT_TRUE(Start());
    TTzGrid* grid = Child<TTzGrid>(*form_, "TzGrid1");
    ASSERT_EQ(grid->RowCount(), static_cast<int>(std::size(cases)));
    Child<QPushButton>(*form_, "save")->setFocus();  // no focus highlight on the grid
    const QImage image = grid->viewport()->grab().toImage();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (int column = 0; column < 2; ++column) {
            const QRect cell = grid->CellRect(static_cast<int>(i), column);
            // Sampled near the cell's bottom-right corner, away from its text. Both columns of a
            // row must agree.
            const QColor pixel = image.pixelColor(cell.right() - 3, cell.bottom() - 2);
            EXPECT_EQ(pixel == QColor(255, 255, 0), cases[i].yellow)
                << "days '" << cases[i].days << "' " << cases[i].ago << " days ago, column "
                << column;
        }
    }
    // Scans every pixel of the cell and returns on the first exact colour match.
    const auto shows = [](const QImage& picture, const QRect& cell, const QColor& colour) {
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (picture.pixelColor(x, y) == colour) return true;
        return false;
    };
    // The text of a yellow cell is black.
    const QRect due = grid->CellRect(1, 0);
    EXPECT_TRUE(shows(image, due, Qt::black));

    // Selected, with the list taking the keys, a due account looks selected and due both.
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    grid->setFocus();
    grid->SelectRow(1);
    const QImage selected = grid->viewport()->grab().toImage();
    const QColor highlight = grid->palette().highlight().color();
    EXPECT_TRUE(shows(selected, due, highlight));
    EXPECT_TRUE(shows(selected, due, QColor(255, 255, 0)));
    // Row 2 is also due but not selected, so it shows no highlight.
    EXPECT_FALSE(shows(selected, grid->CellRect(2, 0), highlight));
}

TEST_F(MainWindowTest, EscapeLeavesTheMainWindowOpen) {
    MakeTable({{"amy", "", "demo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    for (const char* control : {"TzGrid1", "TzEdit1", "editbutton", "save"}) {
        Child<QWidget>(*form_, control)->setFocus();
        // The key goes to the window, the way a person's keystroke arrives, not to the control.
        QTest::keyClick(form_->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(form_->isVisible()) << control;
    }
    EXPECT_TRUE(opened_.empty());
    // The close button still ends it.
    form_->close();
    EXPECT_FALSE(form_->isVisible());
}

// Letters typed with the focus anywhere in the window go to the list, which goes to the
// first account whose service or user name begins with them.
TEST_F(MainWindowTest, TypingFindsAnAccountFromAnyControl) {
    MakeTable({{"amy", "", "demo", "", "", "", ""},
               {"bob", "", "hotmail", "", "", "", ""},
               {"cyd", "", "yahoo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    struct Case {
        const char* control;
        const char* typed;
        const char* user;
    };
    const Case cases[] = {{"editbutton", "ya", "cyd"},
                          {"save", "ho", "bob"},
                          {"TzEdit1", "am", "amy"},
                          {"TzGrid1", "cy", "cyd"}};
    TTzGrid* grid = Child<TTzGrid>(*form_, "TzGrid1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget* control = Child<QWidget>(*form_, c.control);
        control->setFocus();
        // Home on the grid starts a fresh lookup, so letters from the previous case are not
        // prefixed to these. The focus then returns to the control under test.
        QTest::keyClick(grid, Qt::Key_Home);  // a fresh lookup
        control->setFocus();
        // Typed into whatever holds the focus, so the letters must reach the list from that
        // control.
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        // "ya" and "ho" match services and "am" matches a user name, so the lookup tries both.
        EXPECT_EQ(TrimControl(dmod_->misdatos.GetCField("username")), c.user);
    }
    EXPECT_TRUE(opened_.empty());
}

// Typed as a person types, with a press of Shift for "_", "@" or a capital, a name finds its
// own account and not one that begins alike, from any control of the window.
TEST_F(MainWindowTest, TypingANameWithShiftedCharactersFindsIt) {
    MakeTable({{"jane.doe", "", "github", "", "", "", ""},
               {"jane_doe", "", "hotmail", "", "", "", ""},
               {"Jane@Work", "", "yahoo", "", "", "", ""}});
    ASSERT_TRUE(Start());
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    struct Case {
        const char* control;
        const char* typed;
        const char* user;
    };
    // "jane_d" must reach jane_doe and not jane.doe, which shares "jane". "JANE@" reaches
    // Jane@Work, so case is ignored.
    const Case cases[] = {{"TzGrid1", "jane_doe", "jane_doe"},
                          {"save", "jane_d", "jane_doe"},
                          {"editbutton", "JANE@", "Jane@Work"},
                          {"TzGrid1", "jane.", "jane.doe"}};
    TTzGrid* grid = Child<TTzGrid>(*form_, "TzGrid1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::keyClick(grid, Qt::Key_Home);  // a fresh lookup
        Child<QWidget>(*form_, c.control)->setFocus();
        TypeWithShift(form_->windowHandle(), c.typed);
        EXPECT_EQ(UserOf(dmod_->misdatos), c.user);
    }
    EXPECT_TRUE(opened_.empty());
}

TEST_F(MainWindowTest, GridMenuOffersConnectEditListAndHelp) {
    MakeTable({{"amy", "", "demo", "", "", "", ""}, {"bob", "", "nosuch", "", "", "", ""}});
    ASSERT_TRUE(Start());
    TTzGrid& grid = *Child<TTzGrid>(*form_, "TzGrid1");
    QMenu& menu = *Child<QMenu>(*form_, "GridMenu");
    QStringList items;
    // Separators are listed as "-".
    for (QAction* item : menu.actions()) items << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(items, (QStringList{"&Connect", "&Edit List", "-", "Copy User Name", "Copy Password",
                                  "-", "&Help\tF1"}));
    ASSERT_NE(menu.defaultAction(), nullptr);
    EXPECT_EQ(menu.defaultAction()->text(), "&Connect");

    // The right-click moves the current record to bob before the menu opens.
    RightClickRow(grid, 1);
    EXPECT_EQ(UserOf(dmod_->misdatos), "bob");
    const QPoint at = grid.viewport()->mapToGlobal(grid.CellRect(1, 0).center());
    // The menu opens at the global position of the clicked row's first cell.
    EXPECT_EQ(menu.pos(), at);
    Choose(menu, "&Help\tF1");
    EXPECT_EQ(HelpFile::ShownContext(), "IDH_0");
    HelpFile::CloseWindow();

    // Connect acts on the account right-clicked: bob's script is missing.
    RightClickRow(grid, 1);
    Choose(menu, "&Connect");
    ASSERT_EQ(boxes_.size(), 1u);
    // Exactly one box, naming bob's script, shows that Connect used the right-clicked record and
    // not the one selected before.
    EXPECT_EQ(boxes_[0].text, "\"nosuch.sub\" submission script does not exist!");

    bool edited = false;
    // Registered before the menu opens the editor. edited shows the handler ran.
    AnswerNextDialog<Tfedit>([&edited](Tfedit& editor) {
        edited = true;
        editor.close();
    });
    RightClickRow(grid, 0);
    Choose(menu, "&Edit List");
    EXPECT_TRUE(edited);
    // Right-clicking row 0 made amy current, and she stays current after the editor closes.
    EXPECT_EQ(UserOf(dmod_->misdatos), "amy");
}

TEST_F(MainWindowTest, DeletedAccountsAreNotListed) {
    MakeTable({{"amy", "", "demo", "", "", "note a", ""},
               {"bob", "", "demo", "", "", "note b", ""},
               {"cat", "", "demo", "", "", "note c", ""}});
    // The first account in the table's order is deleted: the first listed one is selected.
    DeleteAccounts(program_.file("data.dbf"), {"amy"});
    ASSERT_TRUE(Start());
    TTzGrid& grid = *Child<TTzGrid>(*form_, "TzGrid1");
    // Only bob and cat are listed, and the first listed, bob, is current.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.SelectedRow(), 0);
    EXPECT_EQ(UserOf(dmod_->misdatos), "bob");
    EXPECT_EQ(Child<TTzEdit>(*form_, "TzEdit1")->text(), "note b");

    // Deleting the selected account in the editor selects the next one listed.
    AnswerNextDialog<Tfedit>([](Tfedit& editor) {
        // Erases the current record, bob.
        Child<TToolbarButton97>(editor, "berase")->click();
        editor.close();
    });
    // Opens the editor, which the handler above answers.
    form_->editbuttonClick();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.SelectedRow(), 0);
    EXPECT_EQ(UserOf(dmod_->misdatos), "cat");

    // With every account deleted, none is listed and none connects.
    AnswerNextDialog<Tfedit>([](Tfedit& editor) {
        Child<TToolbarButton97>(editor, "berase")->click();
        editor.close();
    });
    form_->editbuttonClick();
    EXPECT_EQ(grid.RowCount(), 0);
    form_->connect();
    ASSERT_EQ(boxes_.size(), 1u);
    // The message comes from the empty list, not from a missing script, and nothing is opened.
    EXPECT_EQ(boxes_[0].text, "There are no records in database!");
    EXPECT_TRUE(opened_.empty());
}

TEST_F(MainWindowTest, AboutLinkTooltipHasTheDesktopsStyle) {
    ASSERT_TRUE(Start());
    TUrlLabel& link = *Child<TUrlLabel>(*form_, "UrlLabel1");
    const QPoint at = link.rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, link.mapToGlobal(at));
    QApplication::sendEvent(&link, &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Click to connect with Morvale website");
    QWidget* tip = nullptr;
    // QTipLabel is the class of Qt's tooltip widget, found among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->font().bold());
    EXPECT_EQ(tip->palette().color(QPalette::WindowText),
              QToolTip::palette().color(QPalette::ToolTipText));
    const QImage picture = tip->grab().toImage();
    // No yellow pixel, so the link's yellow does not carry over into its tooltip.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_NE(picture.pixelColor(x, y), QColor(Qt::yellow)) << x << "," << y;
    QToolTip::hideText();
    // The link itself stays yellow and bold.
    EXPECT_TRUE(link.font().bold());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

}  // namespace
}  // namespace kf::test
