#include "record_scrambler.h"

#include <algorithm>
#include <array>

#include "kf/random.h"

namespace kf {
namespace {

constexpr std::uint32_t kRecordSeed = 0x06A1C5D3;
constexpr std::uint32_t kSpread = 42;

// The generator is reseeded on every call, so byte k of every record gets the same offset:
// the offsets are drawn once, as far as the longest record a table can have (a 16-bit
// length, less the deletion flag).
using Offsets = std::array<std::uint8_t, 0xFFFF>;

const Offsets& RecordOffsets() {
    static const Offsets offsets = [] {
        Offsets r{};
        std::uint32_t seed = kRecordSeed;
        for (auto& offset : r) offset = static_cast<std::uint8_t>(Random::Draw(seed, kSpread));
        return r;
    }();
    return offsets;
}

template <typename Apply>
void Scramble(std::uint8_t* buffer, std::size_t count, Apply apply) {
    const Offsets& r = RecordOffsets();
    const std::size_t drawn = std::min(count, r.size());
    for (std::size_t i = 0; i < drawn; ++i) buffer[i] = apply(buffer[i], r[i]);
    // The shared generator ends where drawing every offset would have left it.
    std::uint32_t seed = Random::Advance(kRecordSeed, drawn);
    for (std::size_t i = drawn; i < count; ++i)
        buffer[i] = apply(buffer[i], static_cast<std::uint8_t>(Random::Draw(seed, kSpread)));
    Random::seed = seed;
}

}  // namespace

void EncryptProc(std::uint8_t* buffer, std::size_t count) {
    Scramble(buffer, count,
             [](std::uint8_t b, std::uint8_t r) { return static_cast<std::uint8_t>(b + r); });
}

void DecryptProc(std::uint8_t* buffer, std::size_t count) {
    Scramble(buffer, count,
             [](std::uint8_t b, std::uint8_t r) { return static_cast<std::uint8_t>(b - r); });
}

}  // namespace kf
