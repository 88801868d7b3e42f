#include "block_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "kf/file_replacement.h"
#include "kf/ndx_errors.h"

namespace kf::ndx {

namespace {

// The engine's codes for disk read and write errors.
constexpr int kReadError = 100;
constexpr int kWriteError = 101;
constexpr std::uint64_t kPageSize = 4096;

}  // namespace

BlockFile BlockFile::Create(const std::string& fileName, bool inMemory) {
    if (inMemory) {
        // The system names it after the file, without its folder (a name has 249 bytes).
        const std::string name = fileName.substr(fileName.rfind('/') + 1).substr(0, 200);
        const int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC);
        if (fd < 0) throw EIndexFileError(fileName);
        return BlockFile(fileName, fd);
    }
    FileReplacement replacement(fileName);
    if (replacement.Error() != 0) throw EIndexFileError(fileName);
    BlockFile file(fileName, replacement.ReleaseFd());
    file.replacement_.emplace(std::move(replacement));
    return file;
}

void BlockFile::Commit() {
    if (!replacement_) return;
    // An index is built again from its table: it must replace the old one whole, but need
    // not outlast a power cut, and a flush would cost every build (the program's start-up).
    if (replacement_->Commit(FileReplacement::Flush::None) != 0) throw EIndexFileError(fileName_);
    replacement_.reset();
}

BlockFile BlockFile::Open(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw EIndexFileError(fileName);
    BlockFile file(fileName, fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EIndexIoError(kReadError, fileName);
    // Only whole blocks are mapped: a torn last block reads as past the end.
    file.Map(static_cast<std::uint64_t>(st.st_size) / kBlockSize * kBlockSize);
    return file;
}

BlockFile::BlockFile(std::string fileName, int fd) : fileName_(std::move(fileName)), fd_(fd) {}

BlockFile::BlockFile(BlockFile&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      replacement_(std::move(other.replacement_)),
      fd_(std::exchange(other.fd_, -1)),
      map_(std::exchange(other.map_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

BlockFile::~BlockFile() {
    if (map_) ::munmap(map_, size_);
    if (fd_ >= 0) ::close(fd_);
}

const std::uint8_t* BlockFile::Read(std::uint32_t block) const {
    if ((std::uint64_t{block} + 1) * kBlockSize > size_)
        throw EIndexCorrupt(fileName_,
                            "block " + std::to_string(block) + " lies past the end of the file");
    return map_ + std::uint64_t{block} * kBlockSize;
}

// Single blocks inside the file are written through the mapping. Runs, and blocks past the
// end, go through the file: that fills the system's cache without a fault for every page,
// and a full disk is an error here rather than a fault when a page is first written.
void BlockFile::Write(std::uint32_t first, const std::uint8_t* bytes, std::size_t count) {
    const std::uint64_t offset = std::uint64_t{first} * kBlockSize, size = count * kBlockSize;
    if (count == 1 && offset + size <= size_) {
        std::memcpy(map_ + offset, bytes, size);
        return;
    }
    for (std::size_t done = 0; done < size;) {
        ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EIndexIoError(kWriteError, fileName_);
        done += static_cast<std::size_t>(n);
    }
    if (offset + size > size_) Map(offset + size);
    // The pages just written are dirty anyway: mapping them writable now, in one call, spares
    // the later changes a fault each. Only a hint; older systems refuse it.
    const std::uint64_t page = offset / kPageSize * kPageSize;
    ::madvise(map_ + page, offset + size - page, MADV_POPULATE_WRITE);
}

void BlockFile::Extend(std::uint32_t count) {
    if (count <= size_ / kBlockSize) return;
    const auto first = static_cast<std::uint32_t>(size_ / kBlockSize);
    const std::vector<std::uint8_t> zeros((count - first) * kBlockSize);
    Write(first, zeros.data(), count - first);
}

void BlockFile::Map(std::uint64_t size) {
    if (size == size_) return;
    void* map = size_ == 0 ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0)
                           : ::mremap(map_, size_, size, MREMAP_MAYMOVE);
    if (map == MAP_FAILED) throw EIndexIoError(kReadError, fileName_);
    map_ = static_cast<std::uint8_t*>(map);
    size_ = size;
}

}  // namespace kf::ndx
