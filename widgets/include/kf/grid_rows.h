#pragma once

#include <cstdint>
#include <vector>

#include "kf/dbf.h"

namespace kf {

// What a grid shows and which record each row is: the records in the table's order, less the
// deleted ones when the grid hides them.
class TGridRows {
  public:
    TGridRows() = default;
    TGridRows(const std::vector<TTzOrderedRecord>& order, bool hideDeleted);

    int Count() const { return static_cast<int>(rows_.size()); }
    std::int64_t RecordOf(int row) const { return rows_[row]; }
    // The row that shows the record; -1 when none does.
    int RowOf(std::int64_t recNo) const;
    // The row that stands for a record the grid hides: the first one shown after it in the
    // table's order, else the last row; -1 when there are no rows.
    int RowNear(std::int64_t recNo) const;
    // The nearest row there is to `row`.
    int Clamp(int row) const;

  private:
    std::vector<std::int64_t> rows_;   // record numbers of the rows, in the table's order
    std::vector<std::int64_t> order_;  // every record number in the table's order
};

}  // namespace kf
