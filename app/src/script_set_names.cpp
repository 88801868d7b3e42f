#include "kf/script_set_names.h"

#include <algorithm>

namespace kf {
namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

bool IsProgramTempFile(std::string_view name) {
    return SameName(name, kIndexFileName) || SameName(name, kPageFileName);
}

bool IsScriptSetEntryName(std::string_view name) {
    // Folder separators of both kinds, and ":" of a drive.
    const bool plain =
        !name.empty() && name != "." && name != ".." && std::ranges::none_of(name, [](char c) {
            return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
        });
    return plain && !IsProgramTempFile(name);
}

}  // namespace kf
