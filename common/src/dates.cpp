#include "kf/dates.h"

#include <cstdio>
#include <ctime>

namespace kf {
namespace {

bool g_century = false;
std::optional<Date> g_fixedToday;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A part of 1 to max_digits decimal digits; returns its value and digit count.
std::optional<std::pair<int, int>> Number(std::string_view part, int max_digits) {
    part = Trim(part);
    if (part.empty() || static_cast<int>(part.size()) > max_digits) return std::nullopt;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return std::pair{value, static_cast<int>(part.size())};
}

int FullYear(int year, int digits) {
    if (digits > 2) return year;
    int century = DateLib::kPivotYear / 100 * 100;
    return year < DateLib::kPivotYear % 100 ? century + 100 + year : century + year;
}

}  // namespace

bool DateLib::Century() {
    return g_century;
}
void DateLib::SetCentury(bool on) {
    g_century = on;
}

std::optional<Date> DateLib::Parse(std::string_view text) {
    std::string_view parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t sep = i < 2 ? text.find_first_of("/-.", start) : text.size();
        if (sep == std::string_view::npos) return std::nullopt;
        parts[i] = text.substr(start, sep - start);
        start = sep + 1;
    }
    auto month = Number(parts[0], 2);
    auto day = Number(parts[1], 2);
    auto year = Number(parts[2], 4);
    if (!month || !day || !year || year->second == 3) return std::nullopt;
    Date date{std::chrono::year{FullYear(year->first, year->second)},
              std::chrono::month{static_cast<unsigned>(month->first)},
              std::chrono::day{static_cast<unsigned>(day->first)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string DateLib::Format(Date date) {
    char buf[16];
    int year = static_cast<int>(date.year());
    if (g_century)
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), year);
    else
        std::snprintf(buf, sizeof buf, "%02u/%02u/%02d", static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), ((year % 100) + 100) % 100);
    return buf;
}

std::string DateLib::EmptyText() {
    return g_century ? "  /  /    " : "  /  /  ";
}

long DateLib::DaysBetween(Date from, Date to) {
    return static_cast<long>((std::chrono::sys_days{to} - std::chrono::sys_days{from}).count());
}

std::string DateLib::ToStorage(Date date) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buf;
}

std::optional<Date> DateLib::FromStorage(std::string_view digits) {
    if (digits.size() != 8) return std::nullopt;
    auto year = Number(digits.substr(0, 4), 4);
    auto month = Number(digits.substr(4, 2), 2);
    auto day = Number(digits.substr(6, 2), 2);
    if (!year || !month || !day || year->second != 4 || month->second != 2 || day->second != 2)
        return std::nullopt;
    Date date{std::chrono::year{year->first},
              std::chrono::month{static_cast<unsigned>(month->first)},
              std::chrono::day{static_cast<unsigned>(day->first)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

Date DateLib::Today() {
    if (g_fixedToday) return *g_fixedToday;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date{std::chrono::year{local.tm_year + 1900},
                std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

void DateLib::SetTodayForTesting(std::optional<Date> date) {
    g_fixedToday = date;
}

}  // namespace kf
