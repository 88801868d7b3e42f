#pragma once

#include <chrono>
#include <string>

namespace kf {

// After setup: waits (at most `patience`) until no process runs the folder's "setup.exe",
// then removes "setup.exe" and "uninst.exe" from the folder (ending with "/").
void RemoveSetupFiles(const std::string& folder, std::chrono::milliseconds patience);

// Removes the installation whose "uninst" file lies in the folder, after the user agrees:
// the installed files, "uninst", the folder when empty, and the Start Menu group. The account
// table and its backup go only when the user agrees to a second question. Returns whether
// anything was removed.
bool Uninstall(const std::string& folder);

}  // namespace kf
