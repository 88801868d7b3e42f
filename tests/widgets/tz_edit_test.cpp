#include <QTest>

#include "kf/message_box.h"
#include "kf/tz_edit.h"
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
    EXPECT_EQ(edit.maxLength(), 200);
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
    std::vector<std::string> boxes;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return MsgResult::Ok;
    });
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
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0],
              "The character U+043A CYRILLIC SMALL LETTER KA cannot be stored. Please use only "
              "characters of the Windows-1252 set.");
    QTest::keyClick(&edit, Qt::Key_Return);
    table_.GoTop();
    EXPECT_EQ(table_.GetCField("notes").substr(0, 4),
              "\x80"
              "5  ");
    SetMessageBoxHandler(nullptr);
}

}  // namespace
}  // namespace kf::test
