#pragma once

#include <string>
#include <vector>

namespace kf {

// The product's icon, which the menu entries show.
inline constexpr const char* kIconFile = "keyfarer.png";

// The files setup installs whatever the folder holds; the last three are the browser
// extension's native-messaging host, Chromium's package of the extension and Firefox's.
inline constexpr const char* kFixedPayload[] = {"keyfarer.exe", "uninst.exe",  "data.idx",
                                                "help.hlp",     kIconFile,     "loginhost.exe",
                                                "keyfarer.crx", "keyfarer.xpi"};

// The files setup installs, in order: "keyfarer.exe", "uninst.exe", "data.idx", "help.hlp",
// "keyfarer.png", "loginhost.exe", "keyfarer.crx", "keyfarer.xpi", then every "*.sub" script
// of the folder in the order the system lists them.
std::vector<std::string> PayloadFiles(const std::string& folder);

// Whether a name is one setup may install: a fixed file or a script, in the folder itself.
bool IsPayloadName(const std::string& name);

// Index of "uninst.exe" in the payload: the one file setup leaves behind.
inline constexpr std::size_t kUninstallerEntry = 1;

struct ShortcutEntry {
    const char* target;
    const char* name;
    const char* comment;  // what the menu says of the entry
};

inline constexpr ShortcutEntry kShortcuts[] = {
    {"keyfarer.exe", "Keyfarer 1.0", "Log into your web accounts with one click"},
    {"uninst.exe", "Uninstaller", "Remove Keyfarer 1.0 from this computer"}};

// Appended to the Start Menu folder.
inline constexpr const char* kGroupSuffix = "/Keyfarer";

}  // namespace kf
