#pragma once

#include <cstdint>
#include <string>

#include "kf/stream.h"

namespace kf {

inline constexpr std::int16_t kAttrReadOnly = 0x01;
inline constexpr std::int16_t kAttrArchive = 0x20;

// Gives an open file the last-write time that a DOS date-time names.
void StampFileTime(TFileStream& file, std::uint32_t dosDateTime);

// Gives a closed file the permissions its attribute bits ask for: read-only takes away
// every write permission, otherwise the owner may write.
void ApplyAttributes(const std::string& path, std::int16_t attributes);

// The DOS date-time and attribute bits that describe a file.
std::uint32_t FileDosDateTime(const std::string& path);
std::int16_t FileAttributes(const std::string& path);

}  // namespace kf
