#include <QTest>

#include "kf/tz_edit.h"
#include "table_fixture.h"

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

}  // namespace
}  // namespace kf::test
