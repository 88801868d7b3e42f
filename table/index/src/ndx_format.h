#pragma once

#include <cstddef>
#include <cstdint>

namespace kf::ndx {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kMaxKeyLength = 100;
inline constexpr std::size_t kMaxExpression = 100;
// Deeper than any tree of 2^32 records can be: a longer path means a cycle.
inline constexpr std::size_t kMaxHeight = 40;

// Header block offsets.
inline constexpr std::size_t kRootAt = 0;
inline constexpr std::size_t kBlockCountAt = 4;
inline constexpr std::size_t kLetterAt = 9;
inline constexpr std::size_t kKeyLengthAt = 12;
inline constexpr std::size_t kMaxKeysAt = 14;
inline constexpr std::size_t kKeyTypeAt = 16;
inline constexpr std::size_t kEntryLengthAt = 18;
inline constexpr std::size_t kUniqueAt = 23;
inline constexpr std::size_t kExpressionAt = 24;

inline std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace kf::ndx
