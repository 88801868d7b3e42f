#pragma once

#include <sodium.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kf/seal_key.h"
#include "kf/sealed_file.h"

namespace kf::test {

// The cheapest derivation a reader takes: the tests seal and open many lists.
inline constexpr TKdfParams kQuickKdf = kSealKdfLeast;

inline std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string AsString(const std::vector<std::uint8_t>& v) {
    return {v.begin(), v.end()};
}

// A sealed file whose checksum is made right again after a change to it.
inline void Resum(std::string& file) {
    const std::size_t summed = file.size() - kSealChecksumSize;
    crypto_generichash(reinterpret_cast<std::uint8_t*>(file.data()) + summed, kSealChecksumSize,
                       reinterpret_cast<const std::uint8_t*>(file.data()), summed, nullptr, 0);
}

inline void PutU32(std::string& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace kf::test
