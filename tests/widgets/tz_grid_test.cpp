#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "kf/tz_grid.h"
#include "table_fixture.h"

namespace kf::test {
namespace {

class TzGridTest : public TableFixture {
  protected:
    void Show(bool editing) {
        grid_.SetColumns({{"User Name", "username", 100, false},
                          {"Service", "service", 80, true},
                          {"Date", "date", 74, false}});
        grid_.SetEditing(editing);
        grid_.resize(300, 200);
        grid_.SetDataSource(&table_);
        grid_.show();
    }
    TTzGrid grid_;
};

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

}  // namespace
}  // namespace kf::test
