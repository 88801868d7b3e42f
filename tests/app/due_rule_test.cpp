/*
 * Checks IsDue, which takes a day count and a last-connection date, both as text, plus today's
 * date. Each case formats a date a given number of days before a fixed day. The table fixes where
 * due starts: 60 days turns due between 44 and 45 days ago, " 7 " between 2 and 3, and "3" never.
 * A count that is not a plain non-negative number, an empty count or a future date is never due.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "kf/due_rule.h"

namespace kf {
namespace {

using namespace std::chrono;

// A negative n gives a date after today.
std::string DaysAgo(Date today, int n) {
    return DateLib::Format(Date{sys_days(today) - days(n)});
}

TEST(DueRuleTest, Cases) {
    // Set before DaysAgo formats any date, since the formatted text depends on it.
    DateLib::SetCentury(true);
    const Date today{year(2024), month(3), day(15)};
    struct Case {
        std::string days;
        int ago;
        bool due;
    };
    const Case cases[] = {
        {"60", 44, false},  {"60", 45, true}, {"60", 400, true},  {" 7 ", 3, true},
        {" 7 ", 2, false},  {"4", 3, true},   {"3", 100, false},  {"6a", 100, false},
        {"-8", 100, false}, {"", 100, false}, {"60", -30, false}, {"999", 747, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDue(c.days, DaysAgo(today, c.ago), today), c.due)
            << "days '" << c.days << "' " << c.ago << " days ago";
}

// Blank date fields, a one-digit year and an impossible date are never due. A valid date with
// blanks around it is read, and a date that far back is due.
TEST(DueRuleTest, DateMustBeValidText) {
    const Date today{year(2024), month(3), day(15)};
    EXPECT_FALSE(IsDue("60", "  /  /    ", today));
    EXPECT_FALSE(IsDue("60", "1/1/1", today));
    EXPECT_FALSE(IsDue("60", "13/45/2000", today));
    EXPECT_TRUE(IsDue("60", " 01/01/2000 ", today));
}

}  // namespace
}  // namespace kf
