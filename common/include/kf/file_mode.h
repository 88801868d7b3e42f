#pragma once

#include <sys/types.h>

#include <string>

namespace kf {

// The permissions for a file written beside `target` and renamed over it: the target's own
// when it exists, else those of any new file (0666 less the umask). The temporary file is
// private until it is given these.
mode_t ReplacementMode(const std::string& target);
// The same, with these permissions when there is no target yet.
mode_t ReplacementMode(const std::string& target, mode_t newFileMode);

}  // namespace kf
