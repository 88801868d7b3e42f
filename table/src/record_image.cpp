// The record image, the typed copy of the current record, and its packing into and
// unpacking from the raw record.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbf_engine.h"
#include "kf/dates.h"
#include "table_internal.h"

namespace kf::dbf {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::int32_t GetI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(detail::U32(p));
}
void PutI32(std::uint8_t* p, std::int32_t v) {
    detail::PutU32(p, static_cast<std::uint32_t>(v));
}

// The number in a field's bytes (blanks around it allowed); 0 when there is none.
double ParseNumber(const std::uint8_t* bytes, int length) {
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    text = detail::Trim(text);
    if (text.empty()) return 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v)) return 0;
    return v;
}

// Right-aligned in `length` bytes; asterisks when it does not fit.
void PutRightAligned(std::uint8_t* out, int length, const std::string& text) {
    if (static_cast<int>(text.size()) > length) {
        std::memset(out, '*', static_cast<std::size_t>(length));
        return;
    }
    std::size_t pad = static_cast<std::size_t>(length) - text.size();
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, text.data(), text.size());
}

std::int32_t ClampToInt32(double v) {
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return static_cast<std::int32_t>(-2147483647 - 1);
    return static_cast<std::int32_t>(std::llround(std::trunc(v)));
}

bool IsBlankDateText(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '/' && c != '-' && c != '.') return false;
    return true;
}

// The digits of a date part with blanks read as zeros, padded on the left to `width`.
std::string Digits(std::string_view part, std::size_t width) {
    std::string s = detail::Trim(part);
    for (char& c : s)
        if (c == ' ') c = '0';
    while (s.size() < width) s.insert(s.begin(), '0');
    return s;
}

}  // namespace

int WorkArea::FindField(std::string_view name) const {
    if (name.size() > 10) name = name.substr(0, 10);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i].name;
        if (f.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < f.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(f[k])) ==
                   std::toupper(static_cast<unsigned char>(name[k]));
        if (same) return static_cast<int>(i);
    }
    return -1;
}

// ---- Dates -------------------------------------------------------------------------------------

std::string StorageToDateText(std::string_view d) {
    std::string digits(d.substr(0, std::min<std::size_t>(d.size(), 8)));
    digits.resize(8, ' ');
    if (digits == "        ") return DateLib::EmptyText();
    std::string text = digits.substr(4, 2) + "/" + digits.substr(6, 2) + "/";
    text += DateLib::Century() ? digits.substr(0, 4) : digits.substr(2, 2);
    return text;
}

std::string DateTextToStorage(std::string_view text) {
    if (IsBlankDateText(text)) return "        ";
    if (auto date = DateLib::Parse(text)) return DateLib::ToStorage(*date);
    // Not a valid date: take it apart by position (month, day, year) as the format says.
    std::string_view parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t sep = i < 2 ? text.find_first_of("/-.", start) : text.size();
        if (sep == std::string_view::npos) return "        ";
        parts[i] = text.substr(start, sep - start);
        start = sep + 1;
    }
    std::string month = Digits(parts[0], 2), day = Digits(parts[1], 2), year = Digits(parts[2], 2);
    if (month.size() != 2 || day.size() != 2 || (year.size() != 2 && year.size() != 4))
        return "        ";
    for (const std::string* s : {&month, &day, &year})
        if (!std::all_of(s->begin(), s->end(), IsDigit)) return "        ";
    if (year.size() == 2) {
        int yy = std::stoi(year);
        int century = DateLib::kPivotYear / 100 * 100;
        int full = yy < DateLib::kPivotYear % 100 ? century + 100 + yy : century + yy;
        year = std::to_string(full);
    }
    return year + month + day;
}

// ---- 6-byte real -------------------------------------------------------------------------------
// Byte 0: exponent biased by 129 (0: the value 0); bytes 1..5: 39-bit mantissa below an implicit
// leading 1, least significant byte first; bit 7 of byte 5: sign.

void DoubleToReal48(double value, std::uint8_t out[6]) {
    std::memset(out, 0, 6);
    if (value == 0 || !std::isfinite(value)) return;
    bool negative = value < 0;
    int exp2 = 0;
    double m = std::frexp(std::fabs(value), &exp2);  // value = m * 2^exp2, m in [0.5, 1)
    // value = 1.f * 2^(exp2 - 1); biased exponent = exp2 - 1 + 129.
    auto mantissa = static_cast<std::uint64_t>(std::llround((m * 2 - 1) * 549755813888.0));  // 2^39
    if (mantissa >= (1ull << 39)) {
        mantissa = 0;
        ++exp2;
    }
    int biased = exp2 + 128;
    if (biased <= 0) return;  // underflow: 0
    if (biased > 255) {       // overflow: the largest value
        biased = 255;
        mantissa = (1ull << 39) - 1;
    }
    out[0] = static_cast<std::uint8_t>(biased);
    for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    out[5] = static_cast<std::uint8_t>((out[5] & 0x7F) | (negative ? 0x80 : 0));
}

double Real48ToDouble(const std::uint8_t in[6]) {
    if (in[0] == 0) return 0;
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 5; ++i) mantissa |= static_cast<std::uint64_t>(in[1 + i]) << (8 * i);
    bool negative = (mantissa >> 39) & 1;
    mantissa &= (1ull << 39) - 1;
    double v = std::ldexp(1.0 + static_cast<double>(mantissa) / 549755813888.0, in[0] - 129);
    return negative ? -v : v;
}

// ---- Image -------------------------------------------------------------------------------------

void BlankImage(WorkArea& area) {
    if (area.image.empty()) return;
    std::fill(area.image.begin(), area.image.end(), 0);
    const std::string emptyDate = DateLib::EmptyText();
    for (const FieldInfo& f : area.fields) {
        std::uint8_t* slot = &area.image[static_cast<std::size_t>(f.slot)];
        switch (f.type) {
            case 'C':
                slot[0] = static_cast<std::uint8_t>(f.length);
                std::memset(slot + 1, ' ', static_cast<std::size_t>(f.length));
                break;
            case 'D':
                slot[0] = static_cast<std::uint8_t>(emptyDate.size());
                std::memset(slot + 1, ' ', 10);
                std::memcpy(slot + 1, emptyDate.data(), emptyDate.size());
                break;
            default:
                break;  // numbers 0, L false, M 0
        }
    }
}

void UnpackRecord(WorkArea& area) {
    const std::uint8_t* rec = area.record.data();
    area.image[0] = rec[0] == '*' ? 1 : 0;
    for (const FieldInfo& f : area.fields) {
        std::uint8_t* slot = &area.image[static_cast<std::size_t>(f.slot)];
        const std::uint8_t* bytes = rec + f.offset;
        switch (f.type) {
            case 'C':
                slot[0] = static_cast<std::uint8_t>(f.length);
                std::memcpy(slot + 1, bytes, static_cast<std::size_t>(f.length));
                break;
            case 'D': {
                std::string text = StorageToDateText(
                    std::string_view(reinterpret_cast<const char*>(bytes),
                                     static_cast<std::size_t>(std::min(f.length, 8))));
                slot[0] = static_cast<std::uint8_t>(text.size());
                std::memset(slot + 1, ' ', 10);
                std::memcpy(slot + 1, text.data(), text.size());
                break;
            }
            case 'N':
                if (f.decimals == 0) {
                    PutI32(slot, ClampToInt32(ParseNumber(bytes, f.length)));
                    break;
                }
                [[fallthrough]];
            case 'F':
                DoubleToReal48(ParseNumber(bytes, f.length), slot);
                break;
            case 'L': {
                char c = f.length > 0 ? static_cast<char>(bytes[0]) : 'F';
                slot[0] = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 1 : 0;
                break;
            }
            default:
                PutI32(slot, ClampToInt32(ParseNumber(bytes, f.length)));
                break;  // M
        }
    }
}

void PackRecord(WorkArea& area) {
    std::uint8_t* rec = area.record.data();
    rec[0] = area.image[0] ? '*' : ' ';
    for (const FieldInfo& f : area.fields) {
        const std::uint8_t* slot = &area.image[static_cast<std::size_t>(f.slot)];
        std::uint8_t* bytes = rec + f.offset;
        const auto length = static_cast<std::size_t>(f.length);
        switch (f.type) {
            case 'C': {
                std::size_t n = std::min<std::size_t>(slot[0], length);
                std::memcpy(bytes, slot + 1, n);
                std::memset(bytes + n, ' ', length - n);
                break;
            }
            case 'D': {
                std::size_t n = std::min<std::size_t>(slot[0], 10);
                std::string digits =
                    DateTextToStorage(std::string_view(reinterpret_cast<const char*>(slot + 1), n));
                std::size_t k = std::min<std::size_t>(length, 8);
                std::memcpy(bytes, digits.data(), k);
                std::memset(bytes + k, ' ', length - k);
                break;
            }
            case 'N':
                if (f.decimals == 0) {
                    PutRightAligned(bytes, f.length, std::to_string(GetI32(slot)));
                    break;
                }
                [[fallthrough]];
            case 'F': {
                char text[400];
                std::snprintf(text, sizeof text, "%.*f", std::min(f.decimals, 60),
                              Real48ToDouble(slot));
                PutRightAligned(bytes, f.length, text);
                break;
            }
            case 'L':
                if (length > 0) {
                    bytes[0] = slot[0] ? 'T' : 'F';
                    std::memset(bytes + 1, ' ', length - 1);
                }
                break;
            default: {  // M: block number, blank when there is none
                std::int32_t block = GetI32(slot);
                if (block == 0)
                    std::memset(bytes, ' ', length);
                else
                    PutRightAligned(bytes, f.length, std::to_string(block));
                break;
            }
        }
    }
}

}  // namespace kf::dbf
