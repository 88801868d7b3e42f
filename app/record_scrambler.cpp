#include "record_scrambler.h"

#include "kf/random.h"

namespace kf {
namespace {

constexpr std::uint32_t kRecordSeed = 0x06A1C5D3;
constexpr std::uint32_t kSpread = 42;

// Both directions draw the same offsets; the seed is stepped in a local copy (the shared
// one is written back once) so the loop stays in registers.
template <typename Apply>
void Scramble(std::uint8_t* buffer, std::size_t count, Apply apply) {
    std::uint32_t seed = kRecordSeed;
    for (std::size_t i = 0; i < count; ++i) {
        buffer[i] = apply(buffer[i], static_cast<std::uint8_t>(Random::Draw(seed, kSpread)));
    }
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
