#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kf {

// What listing an archive tells about one entry.
struct TCompressedFileInfo {
    std::uint32_t FileDate = 0;  // DOS date-time
    std::int16_t Attributes = 0;
    std::int32_t ExpandedSize = 0;
    std::int32_t CompressedSize = 0;
    std::uint8_t Method = 0;
    std::uint32_t Checksum = 0;
    std::int32_t HeaderOffset = 0;
    bool Locked = false;
};

// One line of an entry list: a name or path, with the entry's information when listed.
struct TEntryLine {
    std::string text;
    std::unique_ptr<TCompressedFileInfo> info;
};

using TEntryList = std::vector<TEntryLine>;

// Entry names are equal when they differ at most in the case of ASCII letters.
bool SameEntryName(const std::string& a, const std::string& b);

}  // namespace kf
