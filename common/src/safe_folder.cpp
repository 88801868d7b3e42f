#include "kf/safe_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "kf/write_all.h"

namespace kf {
namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

enum class Walk { Open, Check };

// A folder above the wanted one: only the user and root can change what it holds. In a
// sticky folder, such as /tmp, others cannot move or remove what is not theirs.
bool SafeAbove(const struct stat& st) {
    return S_ISDIR(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0) &&
           ((st.st_mode & kOthersWrite) == 0 || (st.st_mode & S_ISVTX) != 0);
}

std::string Below(const std::string& folder, const std::string& name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

// The names of the folders from "/" down to the wanted one. With no link followed, ".." is
// the parent the path names.
std::vector<std::string> FolderNames(const std::string& path) {
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    if (!normal.is_absolute()) throw EUnsafeFolder(path);
    std::vector<std::string> names;
    for (const auto& part : normal.relative_path())
        if (!part.empty()) names.push_back(part.string());
    return names;
}

int OpenStep(int folder, const std::string& name, bool wanted) {
    // Above the wanted folder a path descriptor is enough, and needs no read permission.
    const int access = wanted ? O_RDONLY : O_PATH;
    return ::openat(folder, name.c_str(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes a folder with mode 0700 whatever the umask. It is made in a safe folder, so nobody
// else can put anything in its place before its mode is set.
void MakeFolder(int folder, const std::string& name, const std::string& path) {
    if (::mkdirat(folder, name.c_str(), S_IRWXU) == 0) {
        if (::fchmodat(folder, name.c_str(), S_IRWXU, 0) != 0) throw EFolderNotOpened(path);
    } else if (errno != EEXIST) {
        throw EFolderNotOpened(path);
    }
}

bool IsLink(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

struct Walked {
    UniqueFd fd;       // -1 when a folder was missing on a check
    std::string path;  // the folders walked, from "/"
};

Walked WalkTo(const std::string& path, Walk walk) {
    const std::vector<std::string> names = FolderNames(path);
    std::vector<UniqueFd> chain;
    chain.emplace_back(::open("/", (names.empty() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC));
    if (chain.back().get() < 0) throw EFolderNotOpened("/");
    std::string at = "/";
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat st {};
        if (::fstat(chain.back().get(), &st) != 0 || !SafeAbove(st)) throw EUnsafeFolder(at);
        const bool wanted = i + 1 == names.size();
        const int above = chain.back().get();
        const std::string next = Below(at, names[i]);
        int fd = OpenStep(above, names[i], wanted);
        if (fd < 0 && errno == ENOENT) {
            if (walk == Walk::Check) return {UniqueFd(-1), next};
            MakeFolder(above, names[i], next);
            fd = OpenStep(above, names[i], wanted);
        }
        if (fd < 0) {
            const int error = errno;
            if (IsLink(above, names[i])) {
                if (wanted) throw ENotYoursAlone(path);
                throw EUnsafeFolder(next);
            }
            if (wanted && error == EACCES) throw ENotYoursAlone(path);
            throw EFolderNotOpened(next);
        }
        chain.emplace_back(fd);
        at = next;
    }
    return {std::move(chain.back()), at};
}

// The wanted folder must be the user's; opened for use, it is made theirs alone.
void CheckWanted(int fd, const std::string& path, Walk walk) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) throw ENotYoursAlone(path);
    if (walk == Walk::Check) return;
    if (::fchmod(fd, st.st_mode & 07777 & ~kOthersWrite) != 0 || ::fstat(fd, &st) != 0 ||
        (st.st_mode & kOthersWrite) != 0)
        throw ENotYoursAlone(path);
}

}  // namespace

EUnsafeFolder::EUnsafeFolder(const std::string& folder)
    : Exception(FormatMessage("The folder %s can be changed by other users", folder)),
      folder_(folder) {}

ENotYoursAlone::ENotYoursAlone(const std::string& path)
    : Exception(FormatMessage("%s cannot be made yours alone", path)), path_(path) {}

EFolderNotOpened::EFolderNotOpened(const std::string& folder)
    : Exception(FormatMessage("Cannot open folder %s", folder)) {}

TSafeFolder::TSafeFolder(UniqueFd fd, std::string path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

TSafeFolder TSafeFolder::Open(const std::string& path) {
    Walked walked = WalkTo(path, Walk::Open);
    CheckWanted(walked.fd.get(), path, Walk::Open);
    if (walked.path.back() != '/') walked.path += '/';
    return TSafeFolder(std::move(walked.fd), std::move(walked.path));
}

void TSafeFolder::Check(const std::string& path) {
    const Walked walked = WalkTo(path, Walk::Check);
    if (walked.fd.get() >= 0) CheckWanted(walked.fd.get(), path, Walk::Check);
}

FileReplacement TSafeFolder::Replace(const std::string& name, mode_t mode) const {
    return FileReplacement(fd_.get(), path_, name, mode);
}

void TSafeFolder::WriteFile(const std::string& name, const std::string& bytes, mode_t mode) const {
    FileReplacement file = Replace(name, mode);
    if (file.Error() != 0 || !WriteAll(file.Fd(), bytes.data(), bytes.size()) || file.Commit() != 0)
        throw EFCreateError(file.Target());
}

}  // namespace kf
