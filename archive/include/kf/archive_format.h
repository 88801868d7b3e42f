#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kf {

inline constexpr std::size_t kArchiveHeaderSize = 21;
inline constexpr std::size_t kFileHeaderSize = 25;
inline constexpr std::uint8_t kArchiveTypeMulti = 1;
inline constexpr std::int32_t kLockEnciphered = 2;

// The fixed table of method numbers and their three-letter IDs, in search order.
inline constexpr std::array<const char*, 5> kMethodIds = {"NON", "RLE", "LZH", "CUS", "LH5"};

// The method's ID, or nothing for a method byte outside the table.
std::optional<std::string> MethodIdOf(std::uint8_t method);

struct TArchiveHeader {
    std::string compressId = "NON";  // three characters
    std::int32_t archiveTotalSize = 0;
    std::uint8_t archiveType = kArchiveTypeMulti;
    std::int32_t reserved = 0;
    std::int32_t lockFlag = 0;
};

struct TFileHeader {
    std::uint32_t fileDate = 0;  // DOS date-time, date in the high half
    std::int16_t attributes = 0;
    std::int32_t expandedSize = 0;
    std::int32_t compressedSize = 0;
    std::uint8_t method = 0;
    std::uint32_t checksum = 0;
    std::int32_t entryLock = 0;
    std::string name;               // with "\" as the folder separator
    std::int64_t headerOffset = 0;  // file position of the entry header

    std::int64_t DataOffset() const {
        return headerOffset + static_cast<std::int64_t>(kFileHeaderSize + name.size());
    }
    std::int64_t DataEnd() const { return DataOffset() + compressedSize; }
};

// The archive header with its signature "SPIS" 0x1A.
std::array<std::uint8_t, kArchiveHeaderSize> EncodeArchiveHeader(const TArchiveHeader& header);
// Gives false when the signature is wrong.
bool DecodeArchiveHeader(const std::uint8_t* bytes, TArchiveHeader& header);

// The 25 fixed bytes of an entry header; the name follows them.
std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const TFileHeader& header);
// Gives the header without its name and the stored name length.
TFileHeader DecodeFileHeader(const std::uint8_t* bytes, std::int16_t& nameLength);

}  // namespace kf
