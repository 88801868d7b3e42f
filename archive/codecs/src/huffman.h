#pragma once

#include <cstdint>

namespace kf::codec {

constexpr int kMaxHuffmanSymbols = 512;

// Huffman code lengths of at most maxBits for `symbols` frequencies (at most 512). Returns how
// many symbols occur; only when two or more do, the lengths are set and fill the code space
// exactly; otherwise every length is 0.
int BuildCodeLengths(const std::uint32_t* freq, int symbols, int maxBits, std::uint8_t* lengths);

// Canonical code values: shorter codes first, equal lengths in symbol order.
void MakeCodes(const std::uint8_t* lengths, int symbols, std::uint16_t* codes);

}  // namespace kf::codec
