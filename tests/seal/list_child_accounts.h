#pragma once

#include <string>
#include <vector>

namespace kf::test {

// The account table's field list, as the data module has it.
inline const std::vector<std::string> kChildFields = {
    "username, C, 30, 0", "password, C, 20, 0", "service, C, 30, 0", "date, D, 8, 0",
    "pw, C, 20, 0",       "days, C, 3, 0",      "notes, C, 200, 0"};

inline const char* const kOldPassword = "old words";
inline const char* const kNewPassword = "new words";

}  // namespace kf::test
