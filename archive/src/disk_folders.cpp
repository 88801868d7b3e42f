#include <sys/stat.h>

#include <cerrno>

#include "entry_names.h"
#include "kf/compress.h"
#include "kf/disk_space.h"

namespace kf {
namespace {

// What the space test reports when it has nothing to say: more than any entry can hold.
constexpr std::int64_t kNoLimit = 2147483647;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TCompress::TCompress() : TCompress(FreeDiskSpace) {}

std::int64_t TCompress::FreeSpaceFor(const std::string& path) const {
    if (!checkSpaceBeforeExpand_) return kNoLimit;
    std::int64_t free = diskSpace_(path);
    if (free < 0) return kNoLimit;
    // The file about to be replaced gives its space back.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) free += st.st_size;
    return free;
}

void TCompress::CreateDirectoryChain(const std::string& folder) {
    std::string path = PlatformPath(folder);
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty() || IsFolder(path)) return;
    CreateDirectoryChain(FolderPart(path));
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) throw EInOutError(path);
    if (!IsFolder(path)) throw EInOutError(path);
}

}  // namespace kf
