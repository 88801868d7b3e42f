#pragma once

// The sealed account list: the bytes of the table file, encrypted and authenticated with the
// key of the access password (XChaCha20-Poly1305, the header as associated data), then an
// unkeyed BLAKE2b-256 checksum of everything before it, which tells a damaged file from a
// wrong password. docs/sealed-list.md has the layout for other readers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kf/guarded_bytes.h"
#include "kf/seal_key.h"

namespace kf {

inline constexpr std::size_t kSealHeaderSize = 72;
inline constexpr std::size_t kSealTagSize = 16;
inline constexpr std::size_t kSealChecksumSize = 32;
inline constexpr std::uint16_t kSealVersion = 1;
// The most table bytes a sealed list holds: over three million accounts.
inline constexpr std::uint64_t kSealedPlainMost = std::uint64_t{1} << 30;

struct TSealHeader {
    std::uint16_t version = kSealVersion;
    TKdfParams kdf;
    TSalt salt{};
    std::array<std::uint8_t, 24> nonce{};
    std::uint64_t plainLength = 0;
};

// Whether the bytes begin as a sealed list does, whatever the file is called.
bool LooksSealed(std::span<const std::uint8_t> bytes);

// The size of a sealed list of that many table bytes.
std::uint64_t SealedSize(std::uint64_t plainLength);

// Checks everything that needs no password, in this order: the magic, the format version,
// the length, the checksum, the key derivation's parameters. Throws ENotSealedList,
// ESealedListVersion, ESealedListDamaged or ESealedListParameters, naming the file.
TSealHeader CheckSealedList(std::span<const std::uint8_t> file, const std::string& fileName);

// The sealed list of the table bytes, under a fresh random nonce.
std::vector<std::uint8_t> SealList(std::span<const std::uint8_t> plain, const TSealKey& key);

// The table bytes of a checked sealed list; throws EWrongAccessPassword when the key does
// not open it.
TGuardedBytes UnsealList(std::span<const std::uint8_t> file, const TSealKey& key);

}  // namespace kf
