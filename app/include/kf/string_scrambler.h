#pragma once

#include <string>
#include <string_view>

namespace kf {

// Turns one of the program's stored scrambled texts into plain text (same length; no
// character becomes code 0).
std::string DESencripta(std::string_view text);

}  // namespace kf
