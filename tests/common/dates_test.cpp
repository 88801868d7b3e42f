#include "kf/dates.h"

#include <gtest/gtest.h>

namespace kf {
namespace {

using namespace std::chrono;

class DatesTest : public ::testing::Test {
  protected:
    void TearDown() override {
        DateLib::SetCentury(false);
        DateLib::SetTodayForTesting(std::nullopt);
    }
};

struct ParseCase {
    const char* text;
    std::optional<Date> expected;
};

TEST_F(DatesTest, ParsesAmericanOrderWithEitherYearForm) {
    const ParseCase cases[] = {
        {"12/31/1999", 1999y / 12 / 31}, {"02/29/2000", 2000y / 2 / 29},
        {"1/2/03", 2003y / 1 / 2},       {"01/02/49", 2049y / 1 / 2},
        {"01/02/50", 1950y / 1 / 2},     {" 7/ 4/1976", 1976y / 7 / 4},
        {"07-04-1976", 1976y / 7 / 4},   {"02/29/1900", std::nullopt},
        {"13/01/2000", std::nullopt},    {"00/10/2000", std::nullopt},
        {"10/32/2000", std::nullopt},    {"10/10/200", std::nullopt},
        {"  /  /    ", std::nullopt},    {"1a/01/2000", std::nullopt},
        {"10/10", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DateLib::Parse(c.text), c.expected) << c.text;
}

TEST_F(DatesTest, FormatsByTheCenturySwitch) {
    Date d = 2007y / 3 / 9;
    EXPECT_EQ(DateLib::Format(d), "03/09/07");
    EXPECT_EQ(DateLib::EmptyText(), "  /  /  ");
    DateLib::SetCentury(true);
    EXPECT_EQ(DateLib::Format(d), "03/09/2007");
    EXPECT_EQ(DateLib::EmptyText(), "  /  /    ");
    EXPECT_EQ(DateLib::Parse(DateLib::Format(d)), d);
}

TEST_F(DatesTest, StorageFormIsEightDigits) {
    EXPECT_EQ(DateLib::ToStorage(1999y / 1 / 5), "19990105");
    EXPECT_EQ(DateLib::FromStorage("20240229"), 2024y / 2 / 29);
    EXPECT_EQ(DateLib::FromStorage("        "), std::nullopt);
    EXPECT_EQ(DateLib::FromStorage("20230229"), std::nullopt);
    EXPECT_EQ(DateLib::FromStorage("2023022"), std::nullopt);
}

TEST_F(DatesTest, DaysBetweenCountsWholeDaysAcrossYearsAndSign) {
    EXPECT_EQ(DateLib::DaysBetween(1999y / 12 / 31, 2000y / 3 / 1), 61);
    EXPECT_EQ(DateLib::DaysBetween(2000y / 3 / 1, 1999y / 12 / 31), -61);
    EXPECT_EQ(DateLib::DaysBetween(2024y / 1 / 1, 2024y / 1 / 1), 0);
}

TEST_F(DatesTest, TodayCanBeSetByTests) {
    DateLib::SetTodayForTesting(2026y / 12 / 12);
    EXPECT_EQ(DateLib::Today(), 2026y / 12 / 12);
    DateLib::SetTodayForTesting(std::nullopt);
    EXPECT_TRUE(DateLib::Today().ok());
}

}  // namespace
}  // namespace kf
