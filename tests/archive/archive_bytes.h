/*
 * Builds archive files byte by byte for tests, bad ones included. RawEntry holds the fields of one
 * entry, and any size, name length or checksum left unset is taken from that entry's data or name
 * when the bytes are written. ArchiveBytes collects entries through chained Add calls. Bytes then
 * writes a 21-byte archive header and, for each entry, a 25-byte entry header followed by the name
 * and the data, with every number little-endian.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kf::test {

// One entry as it is to appear in the file; unset sizes and checksum follow from the data.
struct RawEntry {
    std::string name;
    std::string data;
    std::uint8_t method = 0;
    std::optional<std::uint32_t> checksum = std::nullopt;
    std::int32_t lock = 0;
    std::uint32_t date = 0;
    std::int16_t attributes = 0;
    std::optional<std::int32_t> expandedSize = std::nullopt;
    std::optional<std::int32_t> compressedSize = std::nullopt;
    std::optional<std::int16_t> nameLength = std::nullopt;
};

// Adds the bytes as unsigned values and wraps modulo 2^32, so "ab" gives 97 + 98 = 195.
inline std::uint32_t ByteSum(const std::string& data) {
    std::uint32_t sum = 0;
    for (unsigned char c : data) sum += c;
    return sum;
}

// Lays archives out byte by byte, bad ones included.
class ArchiveBytes {
  public:
    // Only the first three characters of id are written. A total given here replaces the sum of
    // the expanded sizes.
    explicit ArchiveBytes(std::string id = "NON", std::optional<std::int32_t> total = {},
                          std::uint8_t type = 1)
        : id_(std::move(id)), total_(total), type_(type) {}

    ArchiveBytes& Add(RawEntry entry) {
        entries_.push_back(std::move(entry));
        return *this;
    }

    std::string Bytes() const {
        // Sums the expanded sizes, so a claimed size counts even when the data is shorter.
        std::int64_t total = 0;  // written modulo 2^32
        for (const RawEntry& e : entries_) {
            total += e.expandedSize.value_or(static_cast<std::int32_t>(e.data.size()));
        }
        std::string out = "SPIS\x1A" + id_.substr(0, 3);
        // The header is 5 + 3 + 4 + 1 + 4 + 4 = 21 bytes: signature, id, total, type and two zero
        // words.
        Put(out, total_ ? *total_ : total, 4);
        out += static_cast<char>(type_);
        Put(out, 0, 4);
        Put(out, 0, 4);
        for (const RawEntry& e : entries_) {
            // Each entry header is 2 + 4 + 2 + 4 + 4 + 1 + 4 + 4 = 25 bytes.
            Put(out, e.nameLength.value_or(static_cast<std::int16_t>(e.name.size())), 2);
            Put(out, e.date, 4);
            Put(out, e.attributes, 2);
            Put(out, e.expandedSize.value_or(static_cast<std::int32_t>(e.data.size())), 4);
            Put(out, e.compressedSize.value_or(static_cast<std::int32_t>(e.data.size())), 4);
            out += static_cast<char>(e.method);
            Put(out, e.checksum.value_or(ByteSum(e.data)), 4);
            Put(out, e.lock, 4);
            out += e.name + e.data;
        }
        return out;
    }

  private:
    static void Put(std::string& out, std::int64_t value, int bytes) {
        // Writes the low byte first. For example, 7 in four bytes becomes 07 00 00 00, and -1
        // becomes FF FF FF FF.
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    }

    std::string id_;
    std::optional<std::int32_t> total_;
    std::uint8_t type_;
    std::vector<RawEntry> entries_;
};

}  // namespace kf::test
