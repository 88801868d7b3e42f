/*
 * Converts between bytes and Base64 text with the standard alphabet. Encoding packs each three
 * bytes into a 24-bit group, emits four six-bit characters and pads a short tail with "=".
 * Decoding strips trailing "=", maps each character back to six bits and emits a byte whenever
 * eight bits have gathered.
 */
#include "base64.h"

#include <algorithm>
#include <cstdint>

namespace kf {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the character's index in kAlphabet, or -1 for anything outside it, which makes the decode
// fail.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint8_t b = k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0;
            group = (group << 8) | b;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // With n bytes present, characters 0..n carry data: two bytes "Ma" form the group
            // 0x4D6100, giving "TWE" then "=".
            out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A single leftover character holds only six bits, never a whole byte, so such lengths are
    // rejected.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int sextet = SextetOf(c);
        if (sextet < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

}  // namespace kf
