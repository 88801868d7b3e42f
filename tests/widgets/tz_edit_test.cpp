#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "kf/tz_edit.h"
#include "message_box_recorder.h"
#include "table_fixture.h"
#include "typing.h"

namespace kf::test {
namespace {

using TzEditTest = TableFixture;

TEST_F(TzEditTest, ShowsTheCurrentRecordsField) {
    Open({{"a", "", "first"}, {"b", "", "second"}});
    TTzEdit edit;
    edit.setReadOnly(true);
    edit.SetDataSource(&table_, "notes");
    EXPECT_EQ(edit.text(), "first");
    table_.Go(2);
    EXPECT_EQ(edit.text(), "second");
    table_.SetCField("notes", "changed");
    EXPECT_EQ(edit.text(), "changed");
}

TEST_F(TzEditTest, EditableBoxWritesTheRecord) {
    Open({{"a", "", "old"}});
    TTzEdit edit;
    edit.SetDataSource(&table_, "notes");
    edit.show();
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "new note");
    EXPECT_EQ(edit.cursorPosition(), 8) << "the cursor stays where the typing is";
    QTest::keyClick(&edit, Qt::Key_Return);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("notes").substr(0, 9), "new note ");
}

TEST_F(TzEditTest, ReadOnlyBoxChangesNothing) {
    Open({{"a", "", "keep"}});
    TTzEdit edit;
    edit.setReadOnly(true);
    edit.SetDataSource(&table_, "notes");
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, "xyz");
    QTest::keyClick(&edit, Qt::Key_Return);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("notes").substr(0, 5), "keep ");
}

TEST_F(TzEditTest, NotesHoldWindows1252TextAndRefuseOtherCharacters) {
    MessageBoxRecorder boxes;
    Open({{"a", "", "\x80\x9F"}});
    TTzEdit edit;
    edit.SetDataSource(&table_, "notes");
    EXPECT_EQ(edit.text(), QString::fromUtf8("\u20AC\u0178"));
    edit.show();
    edit.setFocus();
    edit.selectAll();
    TypeText(&edit, QString::fromUtf8("\u20AC5 \u043A\u043B\u044E\u0447"));
    EXPECT_EQ(edit.text(), QString::fromUtf8("\u20AC5 "));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u) << "one message for the keys typed ahead of it";
    EXPECT_EQ(boxes[0].text,
              "The character U+043A CYRILLIC SMALL LETTER KA cannot be stored. Please use only "
              "characters of the Windows-1252 set.");
    QTest::keyClick(&edit, Qt::Key_Return);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("notes").substr(0, 4),
              "\x80"
              "5  ");
}

// Notes hold 200 characters: a longer paste is refused whole with a message, never cut, and
// the record keeps its note.
TEST_F(TzEditTest, NotesLongerThanTheFieldAreRefusedNotCut) {
    MessageBoxRecorder boxes;
    Open({{"a", "", "kept"}});
    TTzEdit edit;
    edit.SetDataSource(&table_, "notes");
    edit.show();
    edit.setFocus();
    edit.selectAll();
    const QString full(200, QChar('n'));
    QGuiApplication::clipboard()->setText(full + "!");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "kept");
    EXPECT_EQ(table_.GetCField("notes").substr(0, 5), "kept ") << "the record image too";
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.Texts(),
              std::vector<std::string>{"The text has 201 characters and cannot be stored. "
                                       "Please use at most 200 characters here."});

    edit.setCursorPosition(0);
    QGuiApplication::clipboard()->setText(full.left(196));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), full.left(196) + "kept");
    QTest::keyClicks(&edit, "n");
    EXPECT_EQ(edit.text(), full.left(196) + "kept");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 2u);
    QTest::keyClick(&edit, Qt::Key_Return);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("notes"), (full.left(196) + "kept").toStdString());
}

}  // namespace
}  // namespace kf::test
