#pragma once

#include <string_view>

namespace kf {

// The program's stored texts, each kept only scrambled and turned into plain text with
// DESencripta when used.

// Address of the text whose first line is the newest script set's version code.
inline constexpr std::string_view kStoredVersionURL{
    "\x83\x93\xD4\x7E\x92\x60\x64\xCA\x8E\x8A\x9C\xBB\x9A\xC4\xC7\x38"
    "\x91\x89\xA2\x6E\x83\xBE\x50\xAF\x90\x8C\xAE\x3A\x83\xD6\x8A",
    31};

// Address of the newest "data.idx".
inline constexpr std::string_view kStoredArchiveURL{
    "\x83\x93\xD4\x7E\x92\x60\x64\xCA\x8E\x8A\x9C\xBB\x9A\xC4\xC7\x38"
    "\x91\x89\xA2\x6E\x83\xBE\x50\x9D\x8C\x8E\x9C\x3A\x78\xC2\x8E",
    31};

// Entry name of the connection page template in "data.idx".
inline constexpr std::string_view kStoredTemplateEntry{"\x8E\x88\xC7\x7C\xCD\xA1\x63\xD3\x99\x7D",
                                                       10};

}  // namespace kf
