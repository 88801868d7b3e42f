#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "editor_fixture.h"
#include "typing.h"

namespace kf::test {
namespace {

using EditorEditsTest = EditorFixture;

const Account kJoe{"joe", "pw1", "demo", "03/01/2024", "", "old note", ""};

// Makes the account with this user name the current one, through the grid.
void SelectUser(TTzGrid& grid, TTzDbf& table, const std::string& user) {
    for (int row = 0; row < grid.RowCount(); ++row) {
        grid.SelectRow(row);
        if (TrimControl(table.GetCField("username")) == user) return;
    }
    ADD_FAILURE() << "no account " << user;
}

TEST_F(EditorEditsTest, AddThenClosingTheMenuLeavesABlankAccount) {
    Open({kJoe});
    Add({});
    EXPECT_EQ(Table().RecCount(), 2);
    EXPECT_EQ(Table().RecNo(), 2) << "the new account is current";
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 2u);
    const Account& blank = stored[1].account;
    for (const std::string* field : {&blank.username, &blank.password, &blank.service, &blank.date,
                                     &blank.days, &blank.notes, &blank.pw})
        EXPECT_EQ(*field, "");
    EXPECT_FALSE(stored[1].deleted);
}

TEST_F(EditorEditsTest, ChoosingHotmailInAnyCaseSetsDays60) {
    for (const char* name : {"Hotmail.sub", "HOTMAIL.sub"})
        WriteFileBytes(program_.file(name), ReadFileBytes(program_.file("demo.sub")));
    Open({{"amy", "", "github", "", "30", "", ""}});
    // A service chosen by right-clicking the grid changes the current account.
    AnswerNextMenu("yahoo");
    RightClickGrid(0);
    struct Case {
        const char* service;
        const char* days;
    };
    const Case cases[] = {{"Hotmail", "60"}, {"HOTMAIL", "60"}, {"hotmail", "60"},
                          {"demo", ""},      {"github", ""},    {"yahoo", ""}};
    for (const Case& c : cases) Add(c.service);
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 1 + std::size(cases));
    EXPECT_EQ(stored[0].account.service, "yahoo");
    EXPECT_EQ(stored[0].account.days, "30") << "other services leave days alone";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(stored[i + 1].account.service, cases[i].service);
        EXPECT_EQ(stored[i + 1].account.days, cases[i].days) << cases[i].service;
    }
}

// Script names are UTF-8 and the service field is Windows-1252: a script named with
// characters of that set is a service, stored in it; one with others, or longer than the
// field, cannot be stored whole and is not offered.
TEST_F(EditorEditsTest, ScriptNamesAreServicesInTheFieldsCharacterSet) {
    for (const char* name :
         {"Caf\u00E9 & Cr\u00E8me.sub", "\u043A\u043B\u044E\u0447.sub",
          "a name thirty-one characters ok.sub", "thirty characters as the field.sub"})
        WriteFileBytes(program_.file(name), ReadFileBytes(program_.file("demo.sub")));
    Open({kJoe});
    Add(QString::fromUtf8("Caf\u00E9 && Cr\u00E8me"));
    EXPECT_TRUE(menuItems_.contains(QString::fromUtf8("Caf\u00E9 && Cr\u00E8me")));
    EXPECT_FALSE(menuItems_.contains(QString::fromUtf8("\u043A\u043B\u044E\u0447")));
    EXPECT_FALSE(menuItems_.contains("a name thirty-one characters ok"));
    EXPECT_TRUE(menuItems_.contains("thirty characters as the field"));
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].account.service, "Caf\xE9 & Cr\xE8me");
}

// The list has the keyboard when the editor opens, and once a service is chosen for a new
// account, what the person types is its user name.
TEST_F(EditorEditsTest, AfterChoosingAServiceTypingFillsTheUserName) {
    Open({kJoe});
    EXPECT_EQ(QApplication::focusWidget(), &Grid());
    ClickCell(0, 3);
    Add("github");
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, &Grid());
    QTest::keyClicks(focused, "a");
    ASSERT_NE(CellEditor(), nullptr);
    QTest::keyClicks(CellEditor(), "my");
    QTest::keyClick(CellEditor(), Qt::Key_Return);
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].account.username, "amy");
    EXPECT_EQ(stored[1].account.service, "github");
}

// Tab and Shift+Tab move between the cells of a row, also from an open cell, as in a
// spreadsheet; Ctrl+Tab leaves the list for the next control.
TEST_F(EditorEditsTest, TabMovesBetweenCellsAndCtrlTabLeavesTheList) {
    Open({kJoe});
    ClickCell(0, 0);
    TypeInGrid("ann");
    QTest::keyClick(CellEditor(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &Grid());
    TypeInGrid("pw");
    QTest::keyClick(CellEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &Grid());
    TypeInGrid("bob");
    QTest::keyClick(CellEditor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(CellEditor(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), &Grid());
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].account.username, "bob");
    EXPECT_EQ(stored[0].account.password, "pw");
}

TEST_F(EditorEditsTest, TheServiceColumnRefusesTyping) {
    Open({kJoe});
    ClickCell(0, 2);
    QTest::keyClick(&Grid(), 'x');
    QTest::keyClick(&Grid(), Qt::Key_F2);
    QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, {}, Grid().CellRect(0, 2).center());
    EXPECT_EQ(CellEditor(), nullptr);
    ClickCell(0, 0);
    QTest::keyClick(&Grid(), 'x');
    EXPECT_NE(CellEditor(), nullptr) << "the user name column takes typing";
    QTest::keyClick(CellEditor(), Qt::Key_Escape);
    EXPECT_EQ(CloseAndReadBack()[0].account.service, "demo");
}

// Each value typed and the editor closed, the edit committed or still open.
TEST_F(EditorEditsTest, TypedValuesReachTheTableWhenTheEditorCloses) {
    struct Case {
        const char* name;
        std::function<void()> type;
        std::function<std::string(const Account&)> field;
        std::string expected;
    };
    const Case cases[] = {
        {"user name, committed",
         [this] {
             ClickCell(0, 0);
             TypeInGrid("ann");
             QTest::keyClick(CellEditor(), Qt::Key_Return);
         },
         [](const Account& a) { return a.username; }, "ann"},
        {"password, edit open",
         [this] {
             ClickCell(0, 1);
             TypeInGrid("s3cret");
         },
         [](const Account& a) { return a.password; }, "s3cret"},
        {"date as MM/DD/YYYY, edit open",
         [this] {
             ClickCell(0, 3);
             TypeInGrid("12312001");
             EXPECT_EQ(CellEditor()->text(), "12/31/2001");
         },
         [](const Account& a) { return a.date; }, "12/31/2001"},
        {"days, then the next column",
         [this] {
             ClickCell(0, 4);
             TypeInGrid("45");
             QTest::keyClick(CellEditor(), Qt::Key_Tab);
         },
         [](const Account& a) { return a.days; }, "45"},
        {"notes, box not left",
         [this] {
             Notes().setFocus();
             Notes().selectAll();
             QTest::keyClicks(&Notes(), "new note");
         },
         [](const Account& a) { return a.notes; }, "new note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(program_.file("data.dbf"));
        Open({kJoe});
        c.type();
        const auto stored = CloseAndReadBack();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(c.field(stored[0].account), c.expected);
    }
}

TEST_F(EditorEditsTest, EditsReachTheTableWhenTheRowIsLeft) {
    Open({kJoe, {"zed", "", "yahoo", "", "", "", ""}});
    SelectUser(Grid(), Table(), "joe");
    const std::int64_t joe = Table().RecNo();
    ClickCell(Grid().SelectedRow(), 1);
    TypeInGrid("pw2");
    // The toolbar buttons take no focus: the cell edit stays open and the notes box is not
    // left when one is pressed.
    Notes().setFocus();
    Notes().selectAll();
    QTest::keyClicks(&Notes(), "typed");
    Button("blast").click();
    ASSERT_NE(Table().RecNo(), joe);
    Table().Go(joe);
    EXPECT_EQ(Trim(Table().GetCField("notes")), "typed");
    EXPECT_EQ(Trim(Table().GetCField("password")), "pw2");
}

TEST_F(EditorEditsTest, UndoDropsWhatWasTypedSinceTheLastSave) {
    Open({kJoe});
    ClickCell(0, 0);
    TypeInGrid("bob");
    Notes().setFocus();
    QTest::keyClicks(&Notes(), "more ");
    Button("bcancel").click();
    EXPECT_EQ(CellEditor(), nullptr);
    EXPECT_EQ(Notes().text(), "old note");
    const auto stored = CloseAndReadBack();
    EXPECT_EQ(stored[0].account.username, "joe");
    EXPECT_EQ(stored[0].account.notes, "old note");
}

TEST_F(EditorEditsTest, DeleteTwiceUndeletes) {
    Open({kJoe});
    for (bool deleted : {true, false, true}) {
        Button("berase").click();
        EXPECT_EQ(Table().Deleted(), deleted);
    }
    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].deleted);
    EXPECT_EQ(stored[0].account.username, "joe");
}

TEST_F(EditorEditsTest, PackRemovesEveryDeletedAccount) {
    Open({{"a", "", "demo", "", "", "", ""},
          {"b", "", "yahoo", "", "", "", ""},
          {"c", "", "github", "", "", "", ""},
          {"d", "", "demo", "", "", "", ""}});
    for (const char* user : {"b", "d"}) {
        SelectUser(Grid(), Table(), user);
        Button("berase").click();
    }
    Button("bpack").click();
    EXPECT_EQ(Table().RecCount(), 2);
    EXPECT_EQ(Grid().RowCount(), 2);
    std::vector<std::string> users;
    for (const Stored& s : CloseAndReadBack()) {
        EXPECT_FALSE(s.deleted);
        users.push_back(s.account.username);
    }
    EXPECT_EQ(users, (std::vector<std::string>{"a", "c"}));
}

// What the editor stores is what was typed: the euro sign is the byte 0x80, a character the
// table cannot hold is refused where it is typed, and an impossible date keeps its cell open.
TEST_F(EditorEditsTest, NothingTypedIsStoredOtherThanItWasTyped) {
    Tfedit& e = Open({kJoe});
    ClickCell(0, 1);
    TypeText(&Grid(), QString::fromUtf8("\u20AC"));  // the first key opens the cell
    TypeText(CellEditor(), "5");
    QTest::keyClick(CellEditor(), Qt::Key_Return);
    Notes().setFocus();
    Notes().selectAll();
    TypeText(&Notes(), QString::fromUtf8("\u043A\u043B\u044E\u0447"));
    EXPECT_EQ(Notes().text(), "old note") << "each key is taken back";
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.size(), 1u) << "one message for the keys typed ahead of it";
    EXPECT_EQ(boxes_[0].text,
              "The character U+043A CYRILLIC SMALL LETTER KA cannot be stored. Please use only "
              "characters of the Windows-1252 set.");

    ClickCell(0, 3);
    TypeInGrid("13452026");
    e.close();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_.back().text,
              "'13/45/2026' is not a valid date. Type the date as MM/DD/YYYY, or leave it empty.");
    EXPECT_TRUE(e.isVisible()) << "the editor stays open with the cell";
    ASSERT_NE(CellEditor(), nullptr);
    QTest::keyClick(CellEditor(), Qt::Key_Escape);

    const auto stored = CloseAndReadBack();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].account.password,
              "\x80"
              "5");
    EXPECT_EQ(stored[0].account.notes, kJoe.notes);
    EXPECT_EQ(stored[0].account.date, kJoe.date);
}

// Pasted into a cell or the Notes box, a text longer than its field is refused whole with a
// message naming the limit, as import refuses such a row; one that fits is stored whole.
TEST_F(EditorEditsTest, PastedTextLongerThanItsFieldIsRefusedNotCut) {
    struct Case {
        const char* name;
        int column;  // of the grid, or -1 for the Notes box
        int width;
        char fill;  // what the field may hold
        std::function<std::string(const Account&)> field;
    };
    const Case cases[] = {
        {"user name", 0, 30, 'w', [](const Account& a) { return a.username; }},
        {"password", 1, 20, 'w', [](const Account& a) { return a.password; }},
        {"days", 4, 3, '9', [](const Account& a) { return a.days; }},
        {"notes", -1, 200, 'w', [](const Account& a) { return a.notes; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(program_.file("data.dbf"));
        boxes_.clear();
        Open({kJoe});
        // Pastes over the whole text of the cell or box; says what it then shows.
        const auto paste = [&](const QString& text) {
            QLineEdit* box = &Notes();
            if (c.column >= 0) {
                ClickCell(0, c.column);
                if (!CellEditor()) QTest::keyClick(&Grid(), Qt::Key_F2);
                box = CellEditor();
            }
            box->setFocus();
            box->selectAll();
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            return box->text().toStdString();
        };
        const QString full(c.width, QChar(c.fill));
        EXPECT_EQ(paste(full + "0"), c.field(kJoe)) << "nothing of it is taken";
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "The text has " + std::to_string(c.width + 1) +
                                      " characters and cannot be stored. Please use at most " +
                                      std::to_string(c.width) + " characters here.");
        EXPECT_EQ(paste(full), full.toStdString());
        const auto stored = CloseAndReadBack();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(c.field(stored[0].account), full.toStdString());
    }
}

}  // namespace
}  // namespace kf::test
