#pragma once

#include <cstdint>
#include <string>

namespace kf {

// Free bytes on the file system that holds the path, or that would hold it once created
// (the nearest existing parent counts); -1 when the system cannot tell. The one place that
// asks: setup, the archive's expansion and the index build all use it.
std::int64_t FreeDiskSpace(const std::string& path);

}  // namespace kf
