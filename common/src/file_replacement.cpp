#include "kf/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "kf/file_mode.h"

namespace kf {

FileReplacement::FileReplacement(std::string target) : target_(std::move(target)) {
    Make(ReplacementMode(target_));
}

FileReplacement::FileReplacement(std::string target, mode_t newFileMode)
    : target_(std::move(target)) {
    Make(ReplacementMode(target_, newFileMode));
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      tempName_(std::exchange(other.tempName_, {})),
      fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      committed_(other.committed_) {}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempName_.empty()) ::unlink(tempName_.c_str());
}

void FileReplacement::Make(mode_t mode) {
    // Private from the start; the permissions come once the file is ours.
    std::string name = target_ + ".XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    tempName_ = name;
    if (::fchmod(fd_, mode) != 0) error_ = errno;
}

int FileReplacement::ReleaseFd() {
    return std::exchange(fd_, -1);
}

namespace {

// 0, or the errno of the failure to flush the named file or folder to the disk.
int SyncByName(const std::string& name, int flags) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The folder that holds the name: a rename is lasting only once the folder is on the disk.
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

int FileReplacement::Commit(Flush flush) {
    if (error_ != 0) return error_;
    const bool toDisk = flush == Flush::ToDisk;
    if (fd_ >= 0) {
        // fsync flushes the file whichever descriptor wrote it.
        if (toDisk && ::fsync(fd_) != 0) error_ = errno;
        if (::close(std::exchange(fd_, -1)) != 0 && error_ == 0) error_ = errno;
    } else if (toDisk) {
        // The descriptor went to the caller, who may not have flushed it.
        error_ = SyncByName(tempName_, 0);
    }
    if (error_ == 0 && std::rename(tempName_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) return error_;
    committed_ = true;
    if (!toDisk) return 0;
    const int folder = SyncByName(FolderOf(target_), O_DIRECTORY);
    // Some file systems cannot flush a folder; there the rename is as lasting as it gets.
    if (folder != EINVAL) error_ = folder;
    return error_;
}

}  // namespace kf
