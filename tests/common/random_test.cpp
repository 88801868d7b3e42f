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

}  // namespace
}  // namespace kf
