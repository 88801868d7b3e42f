#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

// Removes leading and trailing blanks and control characters.
std::string Trim(std::string_view text);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// A decimal number with an optional sign that fits in 32 (or 64) signed bits.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Hexadecimal digits only; values past the 64-bit signed range saturate at its maximum.
std::optional<std::int64_t> ParseHex(std::string_view text);

}  // namespace kf
