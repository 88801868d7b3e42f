#pragma once

#include <cstddef>

namespace kf {

// The widths of the account table's character fields, in Windows-1252 characters.
inline constexpr std::size_t kUserNameWidth = 30;
inline constexpr std::size_t kPasswordWidth = 20;
inline constexpr std::size_t kServiceWidth = 30;
inline constexpr std::size_t kAccessPasswordWidth = 20;  // the field pw
inline constexpr std::size_t kDaysWidth = 3;
inline constexpr std::size_t kNotesWidth = 200;

}  // namespace kf
