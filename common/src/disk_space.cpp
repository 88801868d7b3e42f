#include "kf/disk_space.h"

#include <filesystem>

namespace kf {

std::int64_t FreeDiskSpace(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path probe = fs::absolute(path.empty() ? "." : path, ec);
    if (ec) return -1;
    while (!fs::exists(probe, ec) && probe.has_relative_path()) probe = probe.parent_path();
    auto info = fs::space(probe, ec);
    if (ec || info.available == static_cast<std::uintmax_t>(-1)) return -1;
    return static_cast<std::int64_t>(info.available);
}

}  // namespace kf
