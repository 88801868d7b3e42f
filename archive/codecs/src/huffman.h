// The code lengths the LH5 writer sends. They shape the stream, so the rule is fixed: the two
// lightest are merged first, and of equal weights a symbol comes before a merged pair, a lower
// symbol before a higher and an older pair before a newer. Depths past the limit become the
// limit; then, while the code space is over-full, one code at the limit goes and the longest
// shorter one splits in two. Only the count of each length is kept from the tree: the rarest
// symbols, of equal counts the lower, take the longest codes. Fewer than two symbols used make
// no code; the writer then sends the symbol itself.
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
