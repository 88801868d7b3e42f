#include "kf/grid_rows.h"

#include <algorithm>

namespace kf {

TGridRows::TGridRows(const std::vector<TTzOrderedRecord>& order, bool hideDeleted) {
    for (const TTzOrderedRecord& record : order) {
        order_.push_back(record.recNo);
        if (!(hideDeleted && record.deleted)) rows_.push_back(record.recNo);
    }
}

int TGridRows::RowOf(std::int64_t recNo) const {
    const auto it = std::find(rows_.begin(), rows_.end(), recNo);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int TGridRows::RowNear(std::int64_t recNo) const {
    if (const int row = RowOf(recNo); row >= 0) return row;
    for (auto next = std::find(order_.begin(), order_.end(), recNo); next != order_.end(); ++next)
        if (const int row = RowOf(*next); row >= 0) return row;
    return Count() - 1;
}

int TGridRows::Clamp(int row) const {
    return std::clamp(row, 0, std::max(0, Count() - 1));
}

}  // namespace kf
