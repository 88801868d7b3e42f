#include "record_scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kf/random.h"

namespace kf {
namespace {

// The definition: the generator seeded with 0x06A1C5D3, then one draw below 42 per byte,
// added (or subtracted) modulo 256.
std::vector<std::uint8_t> Reference(std::vector<std::uint8_t> bytes, int sign) {
    Random::seed = 0x06A1C5D3;
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(b + sign * static_cast<int>(Random::Below(42)));
    return bytes;
}

std::vector<std::uint8_t> Sample(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Lengths around the program's record, odd sizes, and the longest records a table allows
// (and one beyond).
TEST(RecordScrambler, MatchesTheDefinitionForEveryLength) {
    for (std::size_t count : {0, 1, 2, 15, 16, 17, 311, 1000, 65533, 65534, 65535, 65536, 70001}) {
        const std::vector<std::uint8_t> plain = Sample(count);
        const auto encrypted = Reference(plain, +1);
        const std::uint32_t seedAfter = Random::seed;

        std::vector<std::uint8_t> bytes = plain;
        Random::seed = 0;
        EncryptProc(bytes.data(), bytes.size());
        ASSERT_EQ(bytes, encrypted) << count;
        EXPECT_EQ(Random::seed, seedAfter) << count;

        Random::seed = 0;
        DecryptProc(bytes.data(), bytes.size());
        ASSERT_EQ(bytes, plain) << count;
        EXPECT_EQ(Random::seed, seedAfter) << count;
    }
}

// Each call starts from the seed again, so scrambling the same record twice gives the same
// bytes, whatever was drawn in between.
TEST(RecordScrambler, EveryCallStartsAfresh) {
    std::vector<std::uint8_t> first(311, ' '), second(311, ' ');
    EncryptProc(first.data(), first.size());
    Random::seed = 12345;
    Random::Below(99);
    EncryptProc(second.data(), second.size());
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace kf
