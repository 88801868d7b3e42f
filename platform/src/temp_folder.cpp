#include "kf/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace kf {
namespace {

std::string BaseFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime)) return runtime;
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : tmp.string();
}

void CheckPrivate(const std::string& folder) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        throw ETempFolderUnsafe(folder);
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        throw ETempFolderUnsafe(folder);
}

}  // namespace

ETempFolderUnsafe::ETempFolderUnsafe(const std::string& folder)
    : Exception("The temporary folder " + folder + " is not private") {}

std::string PrivateTempFolder() {
    std::string folder = BaseFolder();
    if (folder.back() != '/') folder += '/';
    folder += "keyfarer-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw ETempFolderUnsafe(folder);
    CheckPrivate(folder);
    return folder + '/';
}

}  // namespace kf
