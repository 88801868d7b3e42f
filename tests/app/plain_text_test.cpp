#include <gtest/gtest.h>

#include "kf/plain_text.h"

namespace kf {
namespace {

TEST(SplitLinesTest, AcceptsEveryLineEnd) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (TextLines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (TextLines{"a", ""}));
    EXPECT_EQ(SplitLines(""), TextLines{});
    EXPECT_EQ(JoinLinesCrLf({"a", ""}), "a\r\n\r\n");
}

TEST(TrimControlTest, RemovesBlanksAndControls) {
    EXPECT_EQ(TrimControl("\t  joe \r\n\x01"), "joe");
    EXPECT_EQ(TrimControl(" a b "), "a b");
    EXPECT_EQ(TrimControl("   "), "");
}

}  // namespace
}  // namespace kf
