// The canonical codes of LH5 as the decoder looks them up: codes are handed out by length,
// shortest first, and within a length in symbol order, each the previous plus one at its
// length; a set of lengths must fill the 16-bit code space exactly, or be all 0 (a table of one
// symbol read with 0 bits). Codes up to the lookup width resolve in one table entry; longer
// ones go on bit by bit through tree nodes numbered from the symbol count up.
#pragma once

#include <cstdint>

namespace kf::codec::lh5 {

constexpr int kWindowBits = 13;
constexpr int kWindow = 1 << kWindowBits;  // 8192
constexpr int kMaxMatch = 256;
constexpr int kMinMatch = 3;
constexpr int kLiteralLengths = 256 + kMaxMatch - kMinMatch + 1;  // NC = 510
constexpr int kFirstLength = 256 - kMinMatch;                     // symbol = length + 253
constexpr int kDistanceClasses = kWindowBits + 1;                 // NP = 14
constexpr int kLengthCodes = 16 + 3;                              // NT = 19
constexpr int kMaxCodeBits = 16;
constexpr int kLiteralTableBits = 12;
constexpr int kSmallTableBits = 8;

// Fills a lookup table on the first `tableBits` bits of the stream for the canonical code
// with the given lengths (0 = unused symbol); longer codes continue as a tree in left/right,
// whose nodes are numbered from `symbols` up and need 2 * symbols - 1 entries. Lengths that
// do not fill the code space exactly raise ELZHBadDecodeTable; all lengths 0 is allowed.
void MakeTable(int symbols, const std::uint8_t* lengths, int tableBits, std::uint16_t* table,
               std::uint16_t* left, std::uint16_t* right);

}  // namespace kf::codec::lh5
