#include "kf/stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kf/exception.h"

namespace kf {

bool TStream::ReadExact(void* buffer, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        std::size_t got = Read(p, count);
        if (got == 0) return false;
        p += got;
        count -= got;
    }
    return true;
}

void TStream::WriteAll(const void* buffer, std::size_t count) {
    if (Write(buffer, count) != count) throw EWriteError();
}

TFileStream::TFileStream(const std::string& fileName, FileMode mode) : fileName_(fileName) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case FileMode::Read:
            flags |= O_RDONLY;
            break;
        case FileMode::ReadWrite:
            flags |= O_RDWR;
            break;
        case FileMode::Create:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    fd_ = ::open(fileName.c_str(), flags, 0644);
    // Readers share the file among themselves; a writer holds it alone. Truncate only once
    // the lock is ours, so a file someone else holds is left intact.
    int lock = (mode == FileMode::Read ? LOCK_SH : LOCK_EX) | LOCK_NB;
    bool ok = fd_ >= 0 && ::flock(fd_, lock) == 0 &&
              (mode != FileMode::Create || ::ftruncate(fd_, 0) == 0);
    if (ok) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (mode == FileMode::Create) throw EFCreateError(fileName);
    throw EFOpenError(fileName);
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    ssize_t got;
    do got = ::read(fd_, buffer, count);
    while (got < 0 && errno == EINTR);
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd_, p + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                 : origin == SeekOrigin::Current ? SEEK_CUR
                                                 : SEEK_END;
    return ::lseek(fd_, offset, whence);
}

std::int64_t TFileStream::Size() {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    if (pos_ >= bytes_.size()) return 0;
    std::size_t n = std::min(count, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    if (pos_ > bytes_.size()) bytes_.resize(pos_);  // the gap after a seek past the end
    // Bytes over the old ones are copied, the rest appended (not zeroed first).
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    const std::size_t over = std::min(count, bytes_.size() - pos_);
    if (over > 0) std::memcpy(bytes_.data() + pos_, p, over);
    bytes_.insert(bytes_.end(), p + over, p + count);
    pos_ += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = origin == SeekOrigin::Begin     ? 0
                        : origin == SeekOrigin::Current ? static_cast<std::int64_t>(pos_)
                                                        : Size();
    std::int64_t target = base + offset;
    if (target < 0) target = 0;
    pos_ = static_cast<std::size_t>(target);
    return target;
}

}  // namespace kf
