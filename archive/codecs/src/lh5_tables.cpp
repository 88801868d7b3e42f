// The decoder's lookup tables for the canonical codes that lh5_tables.h describes.
#include "lh5_tables.h"

#include <algorithm>

#include "kf/codec.h"

namespace kf::codec::lh5 {

void MakeTable(int symbols, const std::uint8_t* lengths, int tableBits, std::uint16_t* table,
               std::uint16_t* left, std::uint16_t* right) {
    std::uint32_t count[kMaxCodeBits + 1] = {};
    for (int i = 0; i < symbols; ++i) {
        if (lengths[i] > kMaxCodeBits) throw ELZHBadDecodeTable();
        ++count[lengths[i]];
    }
    // Codes left-aligned in 16 bits; computed wide so over-full sets cannot wrap to "full".
    std::uint32_t start[kMaxCodeBits + 2];
    start[1] = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len)
        start[len + 1] = start[len] + (count[len] << (kMaxCodeBits - len));
    const std::uint32_t filled = start[kMaxCodeBits + 1];
    if (filled != (1u << kMaxCodeBits) && filled != 0) throw ELZHBadDecodeTable();

    const int tableSize = 1 << tableBits;
    std::fill(table, table + tableSize, std::uint16_t{0});
    const int jut = kMaxCodeBits - tableBits;
    int nextNode = symbols;
    for (int sym = 0; sym < symbols; ++sym) {
        const int len = lengths[sym];
        if (len == 0) continue;
        const std::uint32_t code = start[len];
        start[len] += 1u << (kMaxCodeBits - len);
        if (len <= tableBits) {
            std::fill(table + (code >> jut), table + (start[len] >> jut),
                      static_cast<std::uint16_t>(sym));
            continue;
        }
        // Past the table: one tree node per further bit, 0 meaning "not made yet".
        std::uint16_t* p = &table[code >> jut];
        for (int bit = jut - 1; bit >= kMaxCodeBits - len; --bit) {
            if (*p == 0) {
                if (nextNode >= 2 * symbols - 1) throw ELZHBadDecodeTable();
                left[nextNode] = right[nextNode] = 0;
                *p = static_cast<std::uint16_t>(nextNode++);
            }
            p = (code >> bit) & 1 ? &right[*p] : &left[*p];
        }
        *p = static_cast<std::uint16_t>(sym);
    }
}

}  // namespace kf::codec::lh5
