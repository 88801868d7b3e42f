#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ndx_format.h"

namespace kf::ndx {

using Block = std::array<std::uint8_t, kBlockSize>;

// The index file as numbered blocks, with a cache in front of reads.
// Writes go to the file at once and refresh the cached copy.
class BlockFile {
  public:
    // Throws EIndexFileError.
    static BlockFile Create(const std::string& fileName, std::size_t cacheBlocks);
    static BlockFile Open(const std::string& fileName, std::size_t cacheBlocks);
    BlockFile(BlockFile&& other) noexcept;
    BlockFile& operator=(BlockFile&&) = delete;
    ~BlockFile();

    const std::string& FileName() const { return fileName_; }
    std::uint64_t FileSize() const;
    // The block's bytes, valid until the next Read or Write. Throws EIndexCorrupt when
    // the file ends before it.
    const std::uint8_t* Read(std::uint32_t block);
    void Write(std::uint32_t block, const std::uint8_t* bytes);
    // Writes count consecutive blocks with one call (used by builds).
    void WriteRun(std::uint32_t first, const std::uint8_t* bytes, std::size_t count);
    // Makes the file count blocks long.
    void Extend(std::uint32_t count);
    std::size_t Reads() const { return reads_; }

  private:
    BlockFile(std::string fileName, int fd, std::size_t cacheBlocks);
    void WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
    Block& Cached(std::uint32_t block);

    // Slots are given back by the clock rule: the hand passes over slots used since it
    // last came by and takes the first one that was not. Block numbers are dense, so a
    // plain vector finds a block's slot.
    static constexpr std::uint32_t kNone = UINT32_MAX;

    std::string fileName_;
    int fd_;
    std::size_t capacity_;
    std::vector<Block> bytes_;            // by slot
    std::vector<std::uint32_t> blockOf_;  // by slot
    std::vector<std::uint8_t> used_;      // by slot
    std::vector<std::uint32_t> slotOf_;   // by block number
    std::size_t hand_ = 0;
    std::size_t reads_ = 0;
};

}  // namespace kf::ndx
