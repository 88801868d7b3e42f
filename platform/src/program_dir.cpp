#include "kf/program_dir.h"

#include <filesystem>

namespace kf {
namespace {

std::optional<std::string>& Override() {
    static std::optional<std::string> folder;
    return folder;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string ProgramDir() {
    if (Override()) return WithSlash(*Override());
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return WithSlash(std::filesystem::current_path().string());
    return WithSlash(exe.parent_path().string());
}

void SetProgramDirForTesting(std::optional<std::string> folder) {
    Override() = std::move(folder);
}

}  // namespace kf
