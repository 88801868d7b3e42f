#include "kf/list_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "kf/exception.h"

namespace kf {
namespace {

std::string LockPath(const std::string& folder) {
    if (folder.empty()) return kListLockName;
    return folder.back() == '/' ? folder + kListLockName : folder + "/" + kListLockName;
}

// The lock file, made when missing; -1 when it cannot be opened.
int OpenLockFile(const std::string& path, bool create) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, S_IRUSR | S_IWUSR);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<TListLock> TListLock::Take(const std::string& folder) {
    const std::string path = LockPath(folder);
    UniqueFd fd(OpenLockFile(path, true));
    if (fd.get() < 0) throw EFCreateError(path);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::nullopt;
        throw EFCreateError(path);
    }
    return TListLock(std::move(fd));
}

bool ListLockHeld(const std::string& folder) {
    UniqueFd fd(OpenLockFile(LockPath(folder), false));
    if (fd.get() < 0) return false;
    return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace kf
