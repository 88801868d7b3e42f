#include "block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "kf/ndx_errors.h"

namespace kf::ndx {

namespace {

// The engine's codes for disk read and write errors.
constexpr int kReadError = 100;
constexpr int kWriteError = 101;

}  // namespace

BlockFile BlockFile::Create(const std::string& fileName, std::size_t cacheBlocks) {
    int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw EIndexFileError(fileName);
    return BlockFile(fileName, fd, cacheBlocks);
}

BlockFile BlockFile::Open(const std::string& fileName, std::size_t cacheBlocks) {
    int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw EIndexFileError(fileName);
    return BlockFile(fileName, fd, cacheBlocks);
}

BlockFile::BlockFile(std::string fileName, int fd, std::size_t cacheBlocks)
    : fileName_(std::move(fileName)), fd_(fd), capacity_(std::max<std::size_t>(cacheBlocks, 1)) {}

BlockFile::BlockFile(BlockFile&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      fd_(std::exchange(other.fd_, -1)),
      capacity_(other.capacity_),
      bytes_(std::move(other.bytes_)),
      blockOf_(std::move(other.blockOf_)),
      used_(std::move(other.used_)),
      slotOf_(std::move(other.slotOf_)),
      hand_(other.hand_),
      reads_(other.reads_) {}

BlockFile::~BlockFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t BlockFile::FileSize() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw EIndexIoError(kReadError, fileName_);
    return static_cast<std::uint64_t>(st.st_size);
}

const std::uint8_t* BlockFile::Read(std::uint32_t block) {
    if (block < slotOf_.size() && slotOf_[block] != kNone) return Cached(block).data();
    Block bytes;
    std::size_t got = 0;
    while (got < kBlockSize) {
        ssize_t n = ::pread(fd_, bytes.data() + got, kBlockSize - got,
                            static_cast<off_t>(block) * kBlockSize + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EIndexIoError(kReadError, fileName_);
        if (n == 0)
            throw EIndexCorrupt(
                fileName_, "block " + std::to_string(block) + " lies past the end of the file");
        got += static_cast<std::size_t>(n);
    }
    ++reads_;
    Block& slot = Cached(block);
    slot = bytes;
    return slot.data();
}

void BlockFile::Write(std::uint32_t block, const std::uint8_t* bytes) {
    WriteAt(static_cast<std::uint64_t>(block) * kBlockSize, bytes, kBlockSize);
    std::memcpy(Cached(block).data(), bytes, kBlockSize);
}

void BlockFile::WriteRun(std::uint32_t first, const std::uint8_t* bytes, std::size_t count) {
    WriteAt(static_cast<std::uint64_t>(first) * kBlockSize, bytes, count * kBlockSize);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(Cached(first + static_cast<std::uint32_t>(i)).data(), bytes + i * kBlockSize,
                    kBlockSize);
}

void BlockFile::Extend(std::uint32_t count) {
    if (::ftruncate(fd_, static_cast<off_t>(count) * kBlockSize) != 0)
        throw EIndexIoError(kWriteError, fileName_);
}

void BlockFile::WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EIndexIoError(kWriteError, fileName_);
        done += static_cast<std::size_t>(n);
    }
}

Block& BlockFile::Cached(std::uint32_t block) {
    if (block >= slotOf_.size()) slotOf_.resize(block + 1, kNone);
    std::uint32_t slot = slotOf_[block];
    if (slot != kNone) {
        used_[slot] = 1;
        return bytes_[slot];
    }
    if (bytes_.size() < capacity_) {
        slot = static_cast<std::uint32_t>(bytes_.size());
        bytes_.emplace_back();
        blockOf_.push_back(block);
        used_.push_back(1);
    } else {
        while (used_[hand_]) {
            used_[hand_] = 0;
            hand_ = (hand_ + 1) % capacity_;
        }
        slot = static_cast<std::uint32_t>(hand_);
        hand_ = (hand_ + 1) % capacity_;
        slotOf_[blockOf_[slot]] = kNone;
        blockOf_[slot] = block;
        used_[slot] = 1;
    }
    slotOf_[block] = slot;
    return bytes_[slot];
}

}  // namespace kf::ndx
