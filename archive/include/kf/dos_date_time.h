#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace kf {

// A DOS date-time: the date in the high 16 bits, the time (two-second steps) in the low 16.
struct DosDateTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

DosDateTime DecodeDosDateTime(std::uint32_t value);

// Local time as a DOS date-time, clamped to the years 1980 to 2107.
std::uint32_t DosDateTimeFromTime(std::time_t time);

// The local time a DOS date-time names, or nothing when its fields make no date.
std::optional<std::time_t> TimeFromDosDateTime(std::uint32_t value);

}  // namespace kf
