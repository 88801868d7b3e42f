#pragma once

#include <chrono>
#include <string>

namespace kf {

// After setup: waits (at most `patience`) until no process runs the folder's "setup.exe",
// then removes "setup.exe" and "uninst.exe" from the folder (ending with "/").
void RemoveSetupFiles(const std::string& folder, std::chrono::milliseconds patience);

// Removes the installation whose "uninst" file lies in the folder, after the user agrees and,
// while the program runs, closes it: the installed files, "uninst", the folder when empty, and
// the Start Menu group. The accounts ("data.dbf", "data.old", "data.seal") go, with the
// settings and the lock file "data.lock", only when the user agrees to a second question;
// else a last message says where they are. Returns whether anything was removed.
bool Uninstall(const std::string& folder);

}  // namespace kf
