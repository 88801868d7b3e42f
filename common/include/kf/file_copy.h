#pragma once

#include <string>

namespace kf {

// Copies a file to another name in 8192-byte blocks, replacing the target.
// Throws EFOpenError when the source cannot be opened, EFCreateError when the target
// cannot be created or written; a target that was not written in full is removed.
void CopyFile(const std::string& source, const std::string& target);

}  // namespace kf
