#include "record_scrambler.h"

#include "kf/random.h"

namespace kf {
namespace {

constexpr std::uint32_t kRecordSeed = 0x06A1C5D3;
constexpr std::uint32_t kSpread = 42;

}  // namespace

void EncryptProc(std::uint8_t* buffer, std::size_t count) {
    Random::seed = kRecordSeed;
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(buffer[i] + Random::Below(kSpread));
}

void DecryptProc(std::uint8_t* buffer, std::size_t count) {
    Random::seed = kRecordSeed;
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(buffer[i] - Random::Below(kSpread));
}

}  // namespace kf
