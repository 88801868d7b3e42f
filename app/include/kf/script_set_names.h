#pragma once

#include <string_view>

namespace kf {

// Files the program keeps in its temporary folder itself, beside a script set's files.
inline constexpr std::string_view kIndexFileName = "index.ndx";
inline constexpr std::string_view kPageFileName = "signup.html";

// Whether a name is one of the program's own temporary files, letter case aside.
bool IsProgramTempFile(std::string_view name);

// Whether an archive entry may be part of a script set: a plain file name (no folder parts,
// no "." or "..", not rooted, no drive, no control characters) that is none of the
// program's own temporary files.
bool IsScriptSetEntryName(std::string_view name);

}  // namespace kf
