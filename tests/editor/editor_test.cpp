/*
 * Tests of the account editor window Tfedit. Each test opens the window through EditorFixture on a
 * given account table, drives its buttons and menus, and then checks what the fixture recorded
 * instead of showing anything real: message boxes in boxes_, started commands in started_, opened
 * URLs in opened_, and popup menus in menuAt_ and menuItems_. Any answer a box or menu needs is
 * set before the click that raises it.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>
#include <filesystem>

#include "editor_fixture.h"
#include "kf/help.h"

namespace kf::test {
namespace {

using EditorTest = EditorFixture;

// One account with user joe, password pw1 and service demo, with every other field empty.
const Account kJoe{"joe", "pw1", "demo", "", "", "", ""};
// The eight toolbar buttons, listed in their left-to-right order on the window.
const char* const kToolbar[] = {"bfirst", "blast", "badd",  "bcancel",
                                "berase", "bpack", "bedit", "bhelp"};

// The window has a fixed size (minimum equals maximum) and is centred on the available screen area
// to within 3 pixels of Manhattan distance, which leaves room for rounding.
TEST_F(EditorTest, ControlsAtTheirPlaces) {
    Tfedit& e = Open({kJoe});
    EXPECT_EQ(e.windowTitle(), "Editting accounts");
    EXPECT_EQ(e.size(), QSize(488, 288));
    EXPECT_EQ(e.minimumSize(), e.maximumSize());
    EXPECT_TRUE(e.windowFlags() & Qt::WindowContextHelpButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((e.geometry().center() - screen.center()).manhattanLength(), 3);
    // control is the object name, place is the geometry in parent coordinates, hint is the
    // tooltip, and help is the help context, with 0 meaning none.
    struct Case {
        const char* control;
        QRect place;
        const char* hint;
        int help;
    };
    // Toolbar buttons step 24 pixels from x=8 and are 23 wide, so bedit at 152 would be followed
    // at 176. bhelp at 208 leaves a gap before it.
    const Case cases[] = {
        {"bfirst", {8, 6, 23, 22}, "Go to first record (Ctrl+Home)", 0},
        {"blast", {32, 6, 23, 22}, "Go to last record (Ctrl+End)", 0},
        {"badd", {56, 6, 23, 22}, "Add record (Ins or Ctrl+N)", 0},
        {"bcancel", {80, 6, 23, 22}, "Undo (Ctrl+Z)", 0},
        {"berase", {104, 6, 23, 22}, "Delete/Undelete record (Del)", 0},
        {"bpack", {128, 6, 23, 22}, "Remove permanently erased records (Ctrl+Shift+Del)", 0},
        {"bedit", {152, 6, 23, 22}, "Edit script (Ctrl+E)", 0},
        {"bhelp", {208, 6, 23, 22}, "Open Help window (F1)", 0},
        {"pass", {330, 7, 104, 21}, "", 12},
        {"Setb", {442, 8, 40, 21}, "Replace previous password with current one", 12},
        {"TzEdit1", {42, 34, 439, 21}, "", 11},
        {"TzGrid1", {7, 58, 475, 220}, "", 10},
    };
    for (const auto& c : cases) {
        // Names the control in any failure inside this loop.
        SCOPED_TRACE(c.control);
        const QWidget* control = Child<QWidget>(e, c.control);
        EXPECT_EQ(control->geometry(), c.place);
        EXPECT_EQ(control->toolTip(), c.hint);
        EXPECT_EQ(HelpContextOf(control), c.help);
    }
    for (const char* name : kToolbar) {
        const TToolbarButton97* b = Child<TToolbarButton97>(e, name);
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(b->icon().isNull());
    }
    // The last two show a picture of their own while disabled.
    for (const char* name : {"bedit", "bhelp"}) {
        // Both states are rendered at 16x16 and compared pixel by pixel.
        const QIcon icon = Child<TToolbarButton97>(e, name)->icon();
        const QImage normal = icon.pixmap(16, 16).toImage();
        const QImage disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
        EXPECT_NE(normal, disabled);
    }
    const QLabel& label = *Child<QLabel>(e, "Label1");
    const QLabel& caption = *Child<QLabel>(e, "TzEdit1Caption");
    EXPECT_EQ(label.text(), "Password:");
    EXPECT_EQ(label.pos(), QPoint(278, 12));
    EXPECT_EQ(caption.text(), "Notes");
    EXPECT_EQ(caption.pos(), QPoint(10, 38));
    EXPECT_EQ(SetButton().text(), "&Set");
    EXPECT_FALSE(Notes().isReadOnly());
    EXPECT_TRUE(Grid().Editing());
    // A width of 0 leaves the width unchecked. The first four widths sum to 136+100+100+74=410 of
    // the grid's 475, so Days gets at most 65, less the grid's frame and scroll bar.
    const std::vector<TColumn> columns = {{"User Name", "username", 136, false},
                                          {"Password", "password", 100, false},
                                          {"Service", "service", 100, true},
                                          {"Date", "date", 74, false},
                                          {"Days", "days", 0, false}};
    // ASSERT rather than EXPECT, so the loop below never indexes past the shown columns.
    ASSERT_EQ(Grid().Columns().size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TColumn& shown = Grid().Columns()[i];
        EXPECT_EQ(shown.title, columns[i].title);
        EXPECT_EQ(shown.field, columns[i].field);
        // Days takes what the others leave of the grid.
        if (columns[i].width > 0) {
            EXPECT_EQ(shown.width, columns[i].width);
        }
        EXPECT_EQ(shown.readOnly, columns[i].readOnly);
    }
    const QTimer& timer = *Child<QTimer>(e, "Timer1");
    EXPECT_EQ(timer.interval(), 400);
    // With an account in the table, the empty-table timer is never started.
    EXPECT_FALSE(timer.isActive()) << "the table has an account";
}

// The service menu holds one item per entry of ServiceList, then a separator, then NOT LISTED.
TEST_F(EditorTest, ServiceMenuListsTheScriptsThenNotListed) {
    Tfedit& e = Open({kJoe});
    QStringList expected;
    for (const std::string& file : State().ServiceList)
        expected << QString::fromStdString(file.substr(0, file.size() - 4));
    expected << "-"
             << "NOT LISTED";
    QStringList shown;
    for (QAction* item : Child<QMenu>(e, "PopupMenu1")->actions())
        shown << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(shown, expected);

    // The menu comes up under the Add button, and on a right-click in the grid, where the
    // account commands follow it.
    AnswerNextMenu({});
    Button("badd").click();
    ASSERT_TRUE(menuAt_);
    // badd's left edge is at 56 and its bottom at 6+22=28, so the menu opens at the button's
    // lower-left corner in global coordinates.
    EXPECT_EQ(*menuAt_, e.mapToGlobal(QPoint(56, 28)));
    EXPECT_EQ(menuItems_, expected);
    AnswerNextMenu({});
    // Only the presence of the grid's menu is checked here, not its position.
    RightClickGrid(0);
    ASSERT_TRUE(menuAt_);
    expected << "-"
             << "Generate Password" << QString::fromUtf8("Import\u2026")
             << QString::fromUtf8("Export\u2026");
    EXPECT_EQ(menuItems_, expected);
    EXPECT_EQ(Child<QAction>(e, "GenerateItem")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
}

// An empty table starts Timer1 when the window opens. The information box appears on the timer's
// first tick and appears only once.
TEST_F(EditorTest, EmptyTableInformationComes400msAfterOpening) {
    QTimer& timer = *Child<QTimer>(Open(), "Timer1");
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 400);
    // One event pass comes long before 400 ms, so no box may have appeared yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.empty());
    // The timer is driven rather than waited for: it comes due at once.
    timer.setInterval(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes_.empty(); }, 5000));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "To add a new account, click on the Add button (+) and select which service it "
              "will use.\r\nThe Help button (?) can display more information.");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Information);
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::Ok);
    EXPECT_FALSE(timer.isActive());
    // Further event passes must not raise a second box, since the timer stops after it fires.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.size(), 1u) << "once";
}

TEST_F(EditorTest, NotListedOffersToMailTheMaker) {
    Open({kJoe});
    // Cancel runs first, then OK, so each answer is checked against a fresh record.
    for (MsgResult answer : {MsgResult::Cancel, MsgResult::Ok}) {
        boxes_.clear();
        opened_.clear();
        boxes_.AnswerWith(answer);
        Add("NOT LISTED");
        ASSERT_EQ(boxes_.size(), 1u);
        const std::string& text = boxes_[0].text;
        const std::string head =
            "To know how to make yourself a script to connect to your site, please consult the "
            "help (? button).\r\nWe will glady add new scripts for sites of general interest. "
            "Click the OK button to send us an URL for making a new script (your email program "
            "will be opened to send an email to ";
        EXPECT_EQ(text.substr(0, head.size()), head);
        // The address is everything between the fixed head and the closing ")." of the text.
        const std::string address = text.substr(head.size(), text.size() - head.size() - 2);
        EXPECT_NE(address.find('@'), std::string::npos);
        EXPECT_EQ(text.substr(text.size() - 2), ").");
        EXPECT_EQ(boxes_[0].icon, MsgIcon::Information);
        EXPECT_EQ(boxes_[0].buttons, MsgButtons::OkCancel);
        if (answer == MsgResult::Cancel) {
            EXPECT_TRUE(opened_.empty());
        } else {
            ASSERT_EQ(opened_.size(), 1u);
            // The subject's spaces are percent-encoded as %20 in the mailto URL.
            EXPECT_EQ(opened_[0], "mailto:" + address + "?subject=URL%20for%20making%20a%20script");
        }
    }
}

TEST_F(EditorTest, HelpOpensTheFirstTopic) {
    Open();
    Button("bhelp").click();
    EXPECT_EQ(HelpFile::ShownContext(), "IDH_0");
    // Closes the help window so later tests start without one.
    HelpFile::CloseWindow();
}

// The editor's help leads to the topics on copying, generating, importing and exporting, from
// the contents (the help button) and from the grid's topic (F1).
TEST_F(EditorTest, HelpLeadsToTheAccountCommands) {
    // Each topic must exist, have the given title, and be linked from every listed starting topic.
    // Context "10" is the grid's help context in the cases of ControlsAtTheirPlaces.
    Open();
    struct Case {
        const char* context;
        const char* title;
        std::vector<const char*> from;
    };
    const Case cases[] = {
        {"30", "Copying a user name or password", {"IDH_0", "1"}},
        {"31", "Generating a password", {"IDH_0", "10"}},
        {"32", "Importing and exporting accounts", {"IDH_0", "10"}},
    };
    for (const Case& c : cases) {
        const auto topic = HelpFile::Find(c.context);
        ASSERT_TRUE(topic) << c.context;
        EXPECT_EQ(topic->title, c.title);
        for (const char* from : c.from) {
            const auto start = HelpFile::Find(from);
            ASSERT_TRUE(start) << from;
            // Looks for the exact attribute href="#<context>" in the starting topic's HTML.
            EXPECT_NE(start->html.find(std::string("href=\"#") + c.context + "\""),
                      std::string::npos)
                << from << " leads to " << c.context;
        }
    }
}

TEST_F(EditorTest, ButtonsOtherThanHelpDoNothingOnAnEmptyTable) {
    Tfedit& e = Open();
    // Stops the empty-table timer so its information box does not show up in boxes_.
    Child<QTimer>(e, "Timer1")->stop();
    // badd and bhelp are left out because they open a menu and help.
    for (const char* name : {"bfirst", "blast", "bcancel", "berase", "bpack", "bedit"}) {
        Child<TToolbarButton97>(e, name)->click();
        EXPECT_EQ(Table().RecCount(), 0) << name;
    }
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(opened_.empty());
    // Nothing was added, so closing writes back no records.
    EXPECT_TRUE(CloseAndReadBack().empty());
}

TEST_F(EditorTest, EditScriptOpensTheScriptInTheTextEditor) {
    // "gone" has no script file, while "demo" has one in the fixture's program directory.
    Open({{"joe", "", "gone", "", "", "", ""}, {"amy", "", "demo", "", "", "", ""}});
    // The table's order may differ from the file's: find each account in the grid.
    for (const std::string service : {"gone", "demo"}) {
        SCOPED_TRACE(service);
        boxes_.clear();
        started_.clear();
        Button("bfirst").click();
        // With two rows, when the first row is not the wanted service, the last row is.
        if (Trim(Table().GetCField("service")) != service) Button("blast").click();
        ASSERT_EQ(Trim(Table().GetCField("service")), service);
        Button("bedit").click();
        if (service == "gone") {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, "\"gone.sub\" submission script does not exist!");
            EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
            EXPECT_TRUE(started_.empty());
        } else {
            EXPECT_TRUE(boxes_.empty());
            ASSERT_EQ(started_.size(), 1u);
            // The recorded command is the editor command, --new-window, and the script path in
            // quotes.
            EXPECT_EQ(started_[0], "kfnotepad --new-window \"" + program_.file("demo.sub") + "\"");
        }
    }
}

// When no text editor can be started, the person is told, and how to name one.
TEST_F(EditorTest, EditScriptWithoutATextEditorSaysSo) {
    Open({kJoe});
    // Clears the fixture's start handler, so the editor tries to start a real program.
    SetStartProgramHandler(nullptr);
    const std::string path = std::getenv("PATH");
    // An empty directory that serves as PATH, so no tool can be found on it.
    TempDir nothing;
    struct Case {
        const char* visual;  // nullptr: none, and no desktop tools on the path
    };
    // Two cases: VISUAL names a command that does not exist, or there is no VISUAL and PATH is
    // empty.
    for (const Case c : {Case{"kf-no-such-editor --new-window"}, Case{nullptr}}) {
        SCOPED_TRACE(c.visual ? c.visual : "no VISUAL");
        boxes_.clear();
        if (c.visual) {
            setenv("VISUAL", c.visual, 1);
        } else {
            unsetenv("VISUAL");
            setenv("PATH", nothing.path().c_str(), 1);
        }
        Button("bedit").click();
        // PATH is restored before the asserts, because a failing ASSERT returns early and would
        // otherwise leave PATH pointing at the empty directory.
        setenv("PATH", path.c_str(), 1);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text,
                  "No text editor could be started to open \"demo.sub\". Set the environment "
                  "variable VISUAL to the command of your text editor, or choose a default "
                  "application for plain text in the desktop's settings.");
        EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
    }
}

}  // namespace
}  // namespace kf::test
