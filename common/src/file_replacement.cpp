#include "kf/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "kf/file_mode.h"

namespace kf {

FileReplacement::FileReplacement(std::string target)
    : target_(std::move(target)), folderFd_(AT_FDCWD) {
    Make(ReplacementMode(target_));
}

FileReplacement::FileReplacement(std::string target, mode_t newFileMode)
    : target_(std::move(target)), folderFd_(AT_FDCWD) {
    Make(ReplacementMode(target_, newFileMode));
}

FileReplacement::FileReplacement(std::string target, mode_t mode, ExactMode)
    : target_(std::move(target)), folderFd_(AT_FDCWD) {
    Make(mode);
}

FileReplacement FileReplacement::WithMode(std::string target, mode_t mode) {
    return FileReplacement(std::move(target), mode, ExactMode{});
}

FileReplacement::FileReplacement(int folderFd, const std::string& folderPath,
                                 const std::string& name, mode_t mode)
    : target_(folderPath + name),
      folderFd_(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)),
      targetAt_(name) {
    if (folderFd_ < 0) {
        error_ = errno;
        return;
    }
    // A name of the folder itself, not a path through it.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        error_ = EINVAL;
        return;
    }
    MakeInFolder(mode);
    if (!tempAt_.empty()) tempName_ = folderPath + tempAt_;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      tempName_(std::exchange(other.tempName_, {})),
      folderFd_(std::exchange(other.folderFd_, AT_FDCWD)),
      targetAt_(std::move(other.targetAt_)),
      tempAt_(std::exchange(other.tempAt_, {})),
      fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      committed_(other.committed_) {}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempAt_.empty()) ::unlinkat(folderFd_, tempAt_.c_str(), 0);
    if (folderFd_ >= 0) ::close(folderFd_);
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
    targetAt_ = target_;
    tempAt_ = name;
    if (::fchmod(fd_, mode) != 0) error_ = errno;
}

namespace {

// The name with six random letters or digits appended, as mkostemp makes them.
std::string RandomTempName(const std::string& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string temp = name + '.';
    for (int i = 0; i < 6; ++i) temp += kLetters[pick(random)];
    return temp;
}

}  // namespace

void FileReplacement::MakeInFolder(mode_t mode) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = RandomTempName(targetAt_);
        // O_EXCL makes the file new, never a link's target.
        fd_ = ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       S_IRUSR | S_IWUSR);
        if (fd_ >= 0) {
            tempAt_ = std::move(name);
            if (::fchmod(fd_, mode) != 0) error_ = errno;
            return;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
}

int FileReplacement::ReleaseFd() {
    return std::exchange(fd_, -1);
}

namespace {

// 0, or the errno of the failure to flush the named file or folder to the disk.
int SyncAt(int folder, const std::string& name, int flags) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | flags);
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

int FileReplacement::SyncFolder() const {
    if (folderFd_ == AT_FDCWD) return SyncAt(AT_FDCWD, FolderOf(target_), O_DIRECTORY);
    return ::fsync(folderFd_) == 0 ? 0 : errno;
}

int RemoveDurably(const std::string& name) {
    if (::unlink(name.c_str()) != 0) return errno == ENOENT ? 0 : errno;
    const int folder = SyncAt(AT_FDCWD, FolderOf(name), O_DIRECTORY);
    return folder == EINVAL ? 0 : folder;
}

namespace {

ReplaceStepHook stepHook = nullptr;

void Reached(ReplaceStep step, const std::string& target) {
    if (stepHook) stepHook(step, target);
}

}  // namespace

void SetReplaceStepHook(ReplaceStepHook hook) {
    stepHook = hook;
}

int FileReplacement::Commit(Flush flush) {
    if (error_ != 0) return error_;
    Reached(ReplaceStep::Written, target_);
    const bool toDisk = flush == Flush::ToDisk;
    if (fd_ >= 0) {
        // fsync flushes the file whichever descriptor wrote it.
        if (toDisk && ::fsync(fd_) != 0) error_ = errno;
        if (::close(std::exchange(fd_, -1)) != 0 && error_ == 0) error_ = errno;
    } else if (toDisk) {
        // The descriptor went to the caller, who may not have flushed it.
        error_ = SyncAt(folderFd_, tempAt_, O_NOFOLLOW);
    }
    if (error_ == 0) Reached(ReplaceStep::Flushed, target_);
    if (error_ == 0 && ::renameat(folderFd_, tempAt_.c_str(), folderFd_, targetAt_.c_str()) != 0)
        error_ = errno;
    if (error_ != 0) return error_;
    committed_ = true;
    Reached(ReplaceStep::Renamed, target_);
    if (!toDisk) return 0;
    const int folder = SyncFolder();
    // Some file systems cannot flush a folder; there the rename is as lasting as it gets.
    if (folder != EINVAL) error_ = folder;
    Reached(ReplaceStep::FolderFlushed, target_);
    return error_;
}

}  // namespace kf
