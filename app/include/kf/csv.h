#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kf/exception.h"

namespace kf {

using CsvRecord = std::vector<std::string>;

// Text that is not comma-separated values as RFC 4180 writes them.
class ECsvMalformed : public Exception {
  public:
    // row: the record, counted from 1, where the text goes wrong.
    explicit ECsvMalformed(std::size_t row);
};

// The records of RFC 4180 text, fields as their bytes: quoted fields may hold commas, quotes
// (doubled) and line breaks; records end with CR LF, LF or CR; blank lines are no records;
// blanks around fields are kept. A UTF-8 byte-order mark at the start is skipped. A stray
// quote or a quoted field that never ends throws ECsvMalformed.
std::vector<CsvRecord> ReadCsv(std::string_view text);

// One record: every field quoted, quotes doubled, ended by CR LF.
std::string CsvLine(const CsvRecord& fields);

}  // namespace kf
