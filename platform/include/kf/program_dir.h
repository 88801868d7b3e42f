#pragma once

#include <optional>
#include <string>

namespace kf {

// The folder of the running executable, ending in '/'.
std::string ProgramDir();

// Tests run the windows from a folder of their own instead of the test binary's.
void SetProgramDirForTesting(std::optional<std::string> folder);

}  // namespace kf
