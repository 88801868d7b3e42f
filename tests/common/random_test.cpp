#include "kf/random.h"

#include <gtest/gtest.h>

namespace kf {
namespace {

TEST(Random, StepsTheSeedAndTakesTheHighWordOfTheProduct) {
    Random::seed = 0x06A1C5D3;
    std::uint32_t draws[5];
    for (auto& d : draws) d = Random::Below(42);
    EXPECT_EQ((std::vector<std::uint32_t>(draws, draws + 5)),
              (std::vector<std::uint32_t>{13, 31, 20, 18, 2}));
    EXPECT_EQ(Random::seed, 0x10343fbcu);
}

TEST(Random, DrawsStayBelowTheLimit) {
    Random::seed = 0xFFFFFFFF;
    for (int i = 0; i < 10000; ++i) ASSERT_LT(Random::Below(7), 7u);
    EXPECT_EQ(Random::Below(1), 0u);
}

TEST(Random, AdvanceLandsWhereSteppingDoes) {
    for (std::uint32_t start : {0u, 0x06A1C5D3u, 0xFFFFFFFFu}) {
        std::uint32_t stepped = start;
        std::uint64_t done = 0;
        for (std::uint64_t steps : {0ull, 1ull, 2ull, 3ull, 311ull, 65535ull, 1000003ull}) {
            for (; done < steps; ++done) Random::Draw(stepped, 1);
            EXPECT_EQ(Random::Advance(start, steps), stepped) << start << " " << steps;
        }
    }
    // The period is 2^32: a full turn comes back.
    EXPECT_EQ(Random::Advance(0x1234u, 1ull << 32), 0x1234u);
}

}  // namespace
}  // namespace kf
