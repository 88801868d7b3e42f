#pragma once

#include <string>
#include <vector>

namespace kf {

// The files setup installs, in order: "keyfarer.exe", "uninst.exe", "data.idx", "help.hlp",
// then every "*.sub" script of the folder in the order the system lists them.
std::vector<std::string> PayloadFiles(const std::string& folder);

// Index of "uninst.exe" in the payload: the one file setup leaves behind.
inline constexpr std::size_t kUninstallerEntry = 1;

struct ShortcutEntry {
    const char* target;
    const char* name;
};

inline constexpr ShortcutEntry kShortcuts[] = {{"keyfarer.exe", "Keyfarer 1.0"},
                                               {"uninst.exe", "Uninstaller"}};

// Appended to the Start Menu folder.
inline constexpr const char* kGroupSuffix = "/Keyfarer";

}  // namespace kf
