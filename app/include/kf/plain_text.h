#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kf {

// The program's general text helpers: text as lines, and values without their padding.

using TextLines = std::vector<std::string>;

// Lines of a text ended by CR LF, CR or LF.
TextLines SplitLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinLinesCrLf(const TextLines& lines);

// Leading and trailing blanks and control characters removed.
std::string TrimControl(std::string_view text);

}  // namespace kf
