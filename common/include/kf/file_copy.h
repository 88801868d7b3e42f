#pragma once

#include <string>

namespace kf {

// Copies a file to another name in 8192-byte blocks, replacing the target.
// Throws EFOpenError when the source cannot be opened, EFCreateError when the target
// cannot be created or written; a target that was not written in full is removed.
void CopyFile(const std::string& source, const std::string& target);

// The same copy into a file already open for writing (a replacement's new file); targetName
// names it in the EFCreateError. The caller removes a file that was not written in full.
void CopyFileInto(const std::string& source, int targetFd, const std::string& targetName);

}  // namespace kf
