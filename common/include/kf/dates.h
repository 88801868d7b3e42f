#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

using Date = std::chrono::year_month_day;

// The date library: dates as text in the American order month/day/year, with a four-digit
// year when the century switch is on (MM/DD/YYYY) and a two-digit one when it is off
// (MM/DD/YY). Two-digit years below the pivot's last two digits fall in the next century.
class DateLib {
  public:
    static constexpr int kPivotYear = 1950;

    static bool Century();
    static void SetCentury(bool on);

    // Month, day and year separated by '/', '-' or '.'; blanks around the parts are allowed.
    static std::optional<Date> Parse(std::string_view text);
    static bool IsValid(std::string_view text) { return Parse(text).has_value(); }
    // MM/DD/YYYY or MM/DD/YY, as the century switch says.
    static std::string Format(Date date);
    // The empty date text: separators with spaces for the digits.
    static std::string EmptyText();

    // Whole days from `from` to `to` (negative when `to` is earlier).
    static long DaysBetween(Date from, Date to);

    // YYYYMMDD, as stored in table files.
    static std::string ToStorage(Date date);
    static std::optional<Date> FromStorage(std::string_view digits);

    // Today's local date, or the date a test has set.
    static Date Today();
    static void SetTodayForTesting(std::optional<Date> date);
};

}  // namespace kf
