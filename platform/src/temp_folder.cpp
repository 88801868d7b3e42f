#include "kf/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "kf/user_folders.h"

namespace kf {
namespace {

std::filesystem::path SystemTempFolder() {
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : tmp;
}

// The folder's status when it is a real folder, not a link, that this user owns.
std::optional<struct stat> OwnFolder(const std::string& folder) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return std::nullopt;
    return st;
}

// Makes the folder and the parents it lacks, each with mode 0700; a failure shows when the
// folder is checked.
void MakeFolderChain(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) == 0 || errno != ENOENT) return;
    const std::string parent = std::filesystem::path(folder).parent_path().string();
    if (parent.empty() || parent == folder) return;
    MakeFolderChain(parent);
    mkdir(folder.c_str(), 0700);
}

// XDG_RUNTIME_DIR is used only as the standard has it: the user's own folder, mode 0700.
// Another one could be changed, or read, by someone else.
bool OwnRuntimeFolder(const std::string& folder) {
    const auto st = OwnFolder(folder);
    return st && (st->st_mode & 0777) == 0700;
}

void CheckPrivate(const std::string& folder) {
    const auto st = OwnFolder(folder);
    if (!st || ((st->st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0))
        throw ETempFolderUnsafe(folder);
}

// Any local user may make the fixed name in the shared temporary folder first; the files then
// go to the user's cache folder, which nobody else can take.
std::string SharedOrCacheFolder(const std::string& name) {
    const std::string shared = (SystemTempFolder() / name).string();
    mkdir(shared.c_str(), 0700);
    if (OwnFolder(shared)) return shared;
    const std::string cache = XdgBaseFolder("XDG_CACHE_HOME", "/.cache");
    if (cache.empty()) throw ETempFolderUnsafe(shared);
    const std::string folder = cache + "/keyfarer";
    MakeFolderChain(folder);
    return folder;
}

}  // namespace

ETempFolderUnsafe::ETempFolderUnsafe(const std::string& folder)
    : Exception("The temporary folder " + folder + " is not private") {}

std::string PrivateTempFolder() {
    const std::string name = "keyfarer-" + std::to_string(geteuid());
    const std::string runtime = EnvFolder("XDG_RUNTIME_DIR");
    std::string folder;
    if (!runtime.empty() && OwnRuntimeFolder(runtime)) {
        folder = runtime + '/' + name;
        mkdir(folder.c_str(), 0700);
    } else {
        folder = SharedOrCacheFolder(name);
    }
    CheckPrivate(folder);
    return folder + '/';
}

}  // namespace kf
