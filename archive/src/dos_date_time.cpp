#include "kf/dos_date_time.h"

namespace kf {
namespace {

constexpr std::uint32_t kEarliest = 0x00210000;  // 1980-01-01 00:00:00
constexpr std::uint32_t kLatest = 0xFF9FBF7D;    // 2107-12-31 23:59:58

}  // namespace

DosDateTime DecodeDosDateTime(std::uint32_t value) {
    std::uint32_t date = value >> 16;
    std::uint32_t time = value & 0xFFFF;
    return {static_cast<int>(date >> 9) + 1980, static_cast<int>(date >> 5 & 0x0F),
            static_cast<int>(date & 0x1F),      static_cast<int>(time >> 11),
            static_cast<int>(time >> 5 & 0x3F), static_cast<int>(time & 0x1F) * 2};
}

std::uint32_t DosDateTimeFromTime(std::time_t time) {
    std::tm tm{};
    localtime_r(&time, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) return kEarliest;
    if (year > 2107) return kLatest;
    std::uint32_t date =
        static_cast<std::uint32_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    std::uint32_t clock =
        static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | clock;
}

std::optional<std::time_t> TimeFromDosDateTime(std::uint32_t value) {
    DosDateTime d = DecodeDosDateTime(value);
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.hour > 23 || d.minute > 59 || d.second > 59) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

}  // namespace kf
