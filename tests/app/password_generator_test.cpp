#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "kf/password_generator.h"

namespace kf {
namespace {

TEST(NewPasswordTest, TwentyCharactersOfTheFourClassesEachPresent) {
    const std::string classes[] = {std::string(kPasswordUpper), std::string(kPasswordLower),
                                   std::string(kPasswordDigits), std::string(kPasswordSymbols)};
    EXPECT_EQ(kPasswordSymbols, "!#$%&()*+,-./:;=?@[]^_{|}~");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string password = NewPassword();
        ASSERT_EQ(password.size(), 20u);
        for (const std::string& c : classes)
            ASSERT_NE(password.find_first_of(c), std::string::npos) << password << " lacks " << c;
        for (char c : password)
            ASSERT_TRUE(std::any_of(std::begin(classes), std::end(classes),
                                    [c](const std::string& k) { return k.find(c) != k.npos; }))
                << password;
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 2000u) << "every call gives a new password";
}

// Bytes taken modulo the 88 characters would favour the first 80 by half as much again: the
// last symbols would come up two thirds as often as the first ones. Within one class every
// character must be equally likely.
TEST(NewPasswordTest, CharactersOfAClassAreEquallyLikely) {
    std::map<char, int> counts;
    for (int i = 0; i < 6000; ++i)
        for (char c : NewPassword())
            if (kPasswordSymbols.find(c) != std::string_view::npos) ++counts[c];
    int total = 0;
    for (auto [c, n] : counts) total += n;
    ASSERT_EQ(counts.size(), kPasswordSymbols.size());
    const double expected = static_cast<double>(total) / kPasswordSymbols.size();
    double chiSquare = 0;
    for (auto [c, n] : counts) chiSquare += (n - expected) * (n - expected) / expected;
    // 25 degrees of freedom: a fair draw exceeds 100 with a chance below 1e-10; the modulo
    // bias gives several hundred.
    EXPECT_LT(chiSquare, 100.0);
}

}  // namespace
}  // namespace kf
