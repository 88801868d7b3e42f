#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kf/file_id.h"
#include "kf/file_replacement.h"
#include "ndx_format.h"

namespace kf::ndx {

using Block = std::array<std::uint8_t, kBlockSize>;

// The index file as numbered blocks, mapped into memory. The mapping is the block cache:
// a block is read from the disk once, by the system, and a write lands in the file's own
// pages, so every change is in the file when the call returns, mostly without a system call.
class BlockFile {
  public:
    // A new, empty file that takes the place of fileName on Commit. Until then a file of
    // that name is left as it was, also for whoever has it mapped; without a Commit the new
    // file is removed. Throws EIndexFileError.
    // In memory, the file is an anonymous one that fileName only names, and Commit does nothing.
    static BlockFile Create(const std::string& fileName, bool inMemory = false);
    // Throws EIndexFileError.
    static BlockFile Open(const std::string& fileName);
    BlockFile(BlockFile&& other) noexcept;
    BlockFile& operator=(BlockFile&&) = delete;
    ~BlockFile();

    const std::string& FileName() const { return fileName_; }
    std::optional<FileId> File() const { return FileIdOf(fd_); }
    std::uint64_t FileSize() const { return size_; }
    // The block's bytes, valid until the file grows. Throws EIndexCorrupt when the file
    // ends before it.
    const std::uint8_t* Read(std::uint32_t block) const;
    // Writes count consecutive blocks, growing the file when they reach past its end.
    void Write(std::uint32_t first, const std::uint8_t* bytes, std::size_t count = 1);
    // Makes the file at least count blocks long; the new blocks are zero.
    void Extend(std::uint32_t count);
    // Puts a created file in its place. Throws EIndexFileError.
    void Commit();

  private:
    BlockFile(std::string fileName, int fd);
    void Map(std::uint64_t size);

    std::string fileName_;
    std::optional<FileReplacement> replacement_;  // a created file until its Commit
    int fd_;
    std::uint8_t* map_ = nullptr;
    std::uint64_t size_ = 0;  // of the file, and of the mapping
};

}  // namespace kf::ndx
