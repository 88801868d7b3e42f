/*
 * Checks the conversions between time_t and the packed DOS date-time. The high 16 bits hold (year
 * - 1980) << 9 | month << 5 | day, and the low 16 bits hold hour << 11 | minute << 5 | seconds /
 * 2. Local builds a local time with mktime and lets it decide whether daylight saving applies.
 */
#include "kf/dos_date_time.h"

#include <gtest/gtest.h>

namespace kf {
namespace {

std::time_t Local(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(DosDateTime, FieldsRoundTripInTwoSecondSteps) {
    std::uint32_t value = DosDateTimeFromTime(Local(2001, 2, 3, 4, 5, 7));
    // 2001 is stored as 21. Seven seconds become 3 two-second units, which decode back as 6.
    EXPECT_EQ(value, (21u << 9 | 2u << 5 | 3u) << 16 | (4u << 11 | 5u << 5 | 3u));
    DosDateTime d = DecodeDosDateTime(value);
    EXPECT_EQ(d.year, 2001);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 3);
    EXPECT_EQ(d.hour, 4);
    EXPECT_EQ(d.minute, 5);
    EXPECT_EQ(d.second, 6);
    EXPECT_EQ(TimeFromDosDateTime(value), Local(2001, 2, 3, 4, 5, 6));
}

TEST(DosDateTime, TimesOutsideTheRangeAreClampedAndNonsenseIsNoTime) {
    // 1975 clamps to the earliest date: 0x0021 is month 1 << 5 | day 1 in 1980.
    EXPECT_EQ(DosDateTimeFromTime(Local(1975, 6, 1, 0, 0, 0)), 0x00210000u);
    // Year 2150 clamps to 2107, which is 1980 plus the 7-bit maximum of 127.
    EXPECT_EQ(DecodeDosDateTime(DosDateTimeFromTime(Local(2150, 1, 1, 0, 0, 0))).year, 2107);
    EXPECT_FALSE(TimeFromDosDateTime(0));                        // month 0
    EXPECT_FALSE(TimeFromDosDateTime(0x00210000u | 24u << 11));  // hour 24
}

}  // namespace
}  // namespace kf
