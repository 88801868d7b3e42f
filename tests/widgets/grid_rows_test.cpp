#include <gtest/gtest.h>

#include "kf/grid_rows.h"

namespace kf::test {
namespace {

// Records 1..6 in the table's order 4 2 6 1 5 3, of which 2, 1 and 3 are deleted.
const std::vector<TTzOrderedRecord> kOrder = {{4, false}, {2, true},  {6, false},
                                              {1, true},  {5, false}, {3, true}};

TEST(GridRowsTest, RowsAreTheRecordsInTheTablesOrderLessTheHiddenOnes) {
    const TGridRows all(kOrder, false);
    ASSERT_EQ(all.Count(), 6);
    EXPECT_EQ(all.RecordOf(0), 4);
    EXPECT_EQ(all.RowOf(1), 3);
    const TGridRows shown(kOrder, true);
    ASSERT_EQ(shown.Count(), 3);
    EXPECT_EQ(shown.RecordOf(1), 6);
    EXPECT_EQ(shown.RowOf(6), 1);
    EXPECT_EQ(shown.RowOf(2), -1);
    EXPECT_EQ(shown.RowOf(9), -1);
}

// A record the grid hides is stood for by the next one shown in the table's order, else by the
// last row.
TEST(GridRowsTest, AHiddenRecordIsStoodForByTheNextRowShown) {
    const TGridRows shown(kOrder, true);
    struct Case {
        std::int64_t recNo;
        int row;
    };
    for (const Case& c : {Case{4, 0}, Case{2, 1}, Case{1, 2}, Case{3, 2}, Case{9, 2}})
        EXPECT_EQ(shown.RowNear(c.recNo), c.row) << c.recNo;
    EXPECT_EQ(TGridRows({{1, true}}, true).RowNear(1), -1) << "no rows";
}

TEST(GridRowsTest, ARowIsKeptWithinTheRows) {
    const TGridRows shown(kOrder, true);
    for (auto [asked, kept] : {std::pair{-5, 0}, {0, 0}, {2, 2}, {3, 2}, {100, 2}})
        EXPECT_EQ(shown.Clamp(asked), kept) << asked;
    EXPECT_EQ(TGridRows().Clamp(3), 0);
}

}  // namespace
}  // namespace kf::test
