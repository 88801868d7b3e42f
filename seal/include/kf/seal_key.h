#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kf/guarded_bytes.h"

namespace kf {

// How the key of a sealed list is derived from the access password: Argon2id (version 1.3,
// one lane) with this much memory and this many passes.
struct TKdfParams {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    bool operator==(const TKdfParams&) const = default;
};

// What the program seals with: 256 MiB and 3 passes, about half a second on a machine of two
// cores.
inline constexpr TKdfParams kSealKdf{256 * 1024, 3};
// The most a reader derives with, and the least: a file asking for more or less is refused
// before anything is derived.
inline constexpr TKdfParams kSealKdfMost{1024 * 1024, 64};
inline constexpr TKdfParams kSealKdfLeast{8, 1};

using TSalt = std::array<std::uint8_t, 16>;

// The key that seals a list: derived from the access password (its Windows-1252 bytes) and a
// salt, held in guarded memory for as long as it lives.
class TSealKey {
  public:
    // Throws ESealKeyNotMade when the system cannot give the derivation its memory.
    TSealKey(std::string_view password, const TSalt& salt, const TKdfParams& params);
    // The key of the password with a new random salt.
    static TSealKey WithNewSalt(std::string_view password, const TKdfParams& params = kSealKdf);

    const TSalt& Salt() const { return salt_; }
    const TKdfParams& Params() const { return params_; }
    const std::uint8_t* data() const { return key_.data(); }

  private:
    TGuardedBytes key_;
    TSalt salt_;
    TKdfParams params_;
};

}  // namespace kf
