#include <gtest/gtest.h>

#include "kf/string_scrambler.h"

namespace kf {
namespace {

TEST(StringScramblerTest, SameLengthAndNeverZero) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string plain = DESencripta(all);
    ASSERT_EQ(plain.size(), all.size());
    for (char c : plain) EXPECT_NE(c, '\0');
}

TEST(StringScramblerTest, FirstDrawsOfTheSeed) {
    // seed 0x3C91D5A7: the first draw below 99 is 27, so 'a' + 27 descrambles to 'a'.
    std::string stored(1, static_cast<char>('a' + 27));
    EXPECT_EQ(DESencripta(stored), "a");
    EXPECT_EQ(DESencripta(std::string(1, '\x01')), std::string(1, static_cast<char>(1 - 27 + 255)));
}

}  // namespace
}  // namespace kf
