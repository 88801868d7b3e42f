// The LH5 format: LZ77 over an 8192-byte window that starts as 8192 spaces (a match may copy
// them), bits most significant first, no header of its own. The stream is a run of blocks:
//   16 bits     symbol count; 0 stands for 65536
//   NT lengths  5-bit count n, then n lengths: 0-6 in 3 bits, 7 and more as 111, one 1 per
//               length past 7 and a 0; after the third, a 2-bit count of zero lengths that follow
//   NC lengths  9-bit count n, then n lengths in the NT code: 0 one zero length, 1 and 4 bits
//               3-18 zero lengths, 2 and 9 bits 20-531 zero lengths, c >= 3 a length of c - 2
//   NP lengths  4-bit count, then the lengths as the NT ones, without the zero count
//   symbols     NC code: 0-255 a literal, 256-509 a match of c - 253 bytes (3 to 256), followed
//               by its distance class j in the NP code and, for j >= 2, j - 1 more bits: the
//               distance is 0 or 1 for j = 0 or 1, else 2^(j - 1) plus those bits, and the copy
//               starts distance + 1 bytes back
// A count of 0 for a table means one symbol, given next in as many bits, read with 0 bits each
// time. Codes are canonical (lh5_tables.h) and at most 16 bits; lengths that do not fill the code
// space exactly are a bad table. A match is copied whole but the output stops at the expanded
// size. A complete stream ends within the last byte; up to 16 bits past the data read as zero
// (bit_io.h), more mean a cut entry.
#include <algorithm>
#include <cstring>
#include <memory>

#include "bit_io.h"
#include "codecs.h"
#include "history.h"
#include "kf/codec.h"
#include "lh5_tables.h"

namespace kf::codec {

using namespace lh5;

namespace {

constexpr int kCountBitsLiteral = 9;   // CBIT
constexpr int kCountBitsLength = 5;    // TBIT
constexpr int kCountBitsDistance = 4;  // PBIT
constexpr int kNoSpecial = -1;

struct Lh5Decoder {
    explicit Lh5Decoder(CodecIo& io) : out(io) {}

    std::uint8_t cLen[kLiteralLengths];
    std::uint8_t ptLen[kLengthCodes];
    std::uint16_t cTable[1 << kLiteralTableBits];
    std::uint16_t ptTable[1 << kSmallTableBits];
    // The code length of each table entry that is a symbol, so that a lookup needs no second,
    // dependent load before the bits are skipped.
    std::uint8_t cTableLen[1 << kLiteralTableBits];
    std::uint8_t ptTableLen[1 << kSmallTableBits];
    std::uint16_t cLeft[2 * kLiteralLengths - 1];
    std::uint16_t cRight[2 * kLiteralLengths - 1];
    std::uint16_t ptLeft[2 * kLengthCodes - 1];
    std::uint16_t ptRight[2 * kLengthCodes - 1];
    int ptSymbols = 0;  // the code the pt tables hold now: NT or NP symbols
    History<kWindow, kMaxMatch> out;

    // All of these are inlined into Lh5Decode: once the reader's address reached a call, the
    // compiler would keep its bits in memory through every output byte stored.
    [[gnu::always_inline]] inline void ReadBlockHeader(BitReader& in);
    [[gnu::always_inline]] inline void ReadPtLengths(BitReader& in, int symbols, int countBits,
                                                     int special);
    [[gnu::always_inline]] inline void ReadCLengths(BitReader& in);
    // Both need 16 bits available.
    [[gnu::always_inline]] inline int DecodeC(BitReader& in) const;
    [[gnu::always_inline]] inline int DecodePt(BitReader& in) const;
};

template <std::size_t kEntries>
void FillTableLengths(const std::uint16_t (&table)[kEntries], std::uint8_t (&lengths)[kEntries],
                      int symbols, const std::uint8_t* codeLengths) {
    for (std::size_t i = 0; i < kEntries; ++i)
        lengths[i] = table[i] < symbols ? codeLengths[table[i]] : 0;
}

// A code of length 0 to 6 is 3 bits; 7 and longer are 111 followed by one 1 bit per extra
// length and a closing 0. After the `special`th length a 2-bit count of zero lengths follows.
void Lh5Decoder::ReadPtLengths(BitReader& in, int symbols, int countBits, int special) {
    ptSymbols = symbols;
    const int n = static_cast<int>(in.Get(countBits));
    if (n == 0) {
        const int c = static_cast<int>(in.Get(countBits));
        if (c >= symbols) throw ELZHBadDecodeTable();
        std::fill(ptLen, ptLen + symbols, std::uint8_t{0});
        std::fill(std::begin(ptTable), std::end(ptTable), static_cast<std::uint16_t>(c));
        std::fill(std::begin(ptTableLen), std::end(ptTableLen), std::uint8_t{0});
        return;
    }
    if (n > symbols) throw ELZHBadDecodeTable();
    int i = 0;
    while (i < n) {
        in.Need(20);
        const std::uint32_t view = in.Peek16();
        int c = static_cast<int>(view >> 13);
        if (c == 7) {
            for (std::uint32_t mask = 1u << 12; mask != 0 && (view & mask) != 0; mask >>= 1) ++c;
            if (c > kMaxCodeBits) throw ELZHBadDecodeTable();
        }
        in.Skip(c < 7 ? 3 : c - 3);
        ptLen[i++] = static_cast<std::uint8_t>(c);
        if (i == special) {
            const int zeros = static_cast<int>(in.Get(2));
            for (int k = 0; k < zeros && i < symbols; ++k) ptLen[i++] = 0;
        }
    }
    std::fill(ptLen + i, ptLen + symbols, std::uint8_t{0});
    MakeTable(symbols, ptLen, kSmallTableBits, ptTable, ptLeft, ptRight);
    FillTableLengths(ptTable, ptTableLen, symbols, ptLen);
}

// The literal/length code lengths, sent with the NT code: 0 is one zero length, 1 and 2 are
// runs of 3-18 and 20-531 zero lengths, c >= 3 is a length of c - 2.
void Lh5Decoder::ReadCLengths(BitReader& in) {
    const int n = static_cast<int>(in.Get(kCountBitsLiteral));
    if (n == 0) {
        const int c = static_cast<int>(in.Get(kCountBitsLiteral));
        if (c >= kLiteralLengths) throw ELZHBadDecodeTable();
        std::fill(std::begin(cLen), std::end(cLen), std::uint8_t{0});
        std::fill(std::begin(cTable), std::end(cTable), static_cast<std::uint16_t>(c));
        std::fill(std::begin(cTableLen), std::end(cTableLen), std::uint8_t{0});
        return;
    }
    if (n > kLiteralLengths) throw ELZHBadDecodeTable();
    int i = 0;
    while (i < n) {
        in.Need(kMaxCodeBits);
        const int c = DecodePt(in);
        if (c > 2) {
            cLen[i++] = static_cast<std::uint8_t>(c - 2);
            continue;
        }
        int run = 1;
        if (c == 1) run = static_cast<int>(in.Get(4)) + 3;
        if (c == 2) run = static_cast<int>(in.Get(kCountBitsLiteral)) + 20;
        if (run > kLiteralLengths - i) throw ELZHBadDecodeTable();
        std::fill(cLen + i, cLen + i + run, std::uint8_t{0});
        i += run;
    }
    std::fill(cLen + i, cLen + kLiteralLengths, std::uint8_t{0});
    MakeTable(kLiteralLengths, cLen, kLiteralTableBits, cTable, cLeft, cRight);
    FillTableLengths(cTable, cTableLen, kLiteralLengths, cLen);
}

int Lh5Decoder::DecodeC(BitReader& in) const {
    const std::uint32_t view = in.Peek16();
    const std::uint32_t entry = view >> (16 - kLiteralTableBits);
    int c = cTable[entry];
    if (c < kLiteralLengths) {
        in.Skip(cTableLen[entry]);
        return c;
    }
    std::uint32_t mask = 1u << (15 - kLiteralTableBits);
    do {
        c = (view & mask) ? cRight[c] : cLeft[c];
        mask >>= 1;
    } while (c >= kLiteralLengths && mask != 0);
    if (c >= kLiteralLengths) throw ELZHBadDecodeTable();
    in.Skip(cLen[c]);
    return c;
}

int Lh5Decoder::DecodePt(BitReader& in) const {
    const std::uint32_t view = in.Peek16();
    const std::uint32_t entry = view >> (16 - kSmallTableBits);
    int c = ptTable[entry];
    if (c < ptSymbols) {
        in.Skip(ptTableLen[entry]);
        return c;
    }
    std::uint32_t mask = 1u << (15 - kSmallTableBits);
    do {
        c = (view & mask) ? ptRight[c] : ptLeft[c];
        mask >>= 1;
    } while (c >= ptSymbols && mask != 0);
    if (c >= ptSymbols) throw ELZHBadDecodeTable();
    in.Skip(ptLen[c]);
    return c;
}

// The three code-length tables after a block's symbol count, in stream order.
void Lh5Decoder::ReadBlockHeader(BitReader& in) {
    ReadPtLengths(in, kLengthCodes, kCountBitsLength, 3);
    ReadCLengths(in);
    ReadPtLengths(in, kDistanceClasses, kCountBitsDistance, kNoSpecial);
}

}  // namespace

void Lh5Decode(CodecIo& io, std::int64_t size) {
    if (size <= 0) return;
    auto d = std::make_unique<Lh5Decoder>(io);
    // The reader lives here, not in the decoder, so the output bytes stored cannot alias it.
    BitReader in(io);
    auto& out = d->out;
    std::memset(out.Initial(), ' ', kWindow);
    std::uint16_t blockLeft = 0;  // a block header of 0 symbols stands for 65536
    std::int64_t left = size;
    while (left > 0) {
        if (blockLeft == 0) {
            blockLeft = static_cast<std::uint16_t>(in.Get(16));
            d->ReadBlockHeader(in);
        }
        --blockLeft;
        in.Need(kMaxCodeBits);
        const int c = d->DecodeC(in);
        if (c < 256) {
            in.CheckEnd();
            out.Literal(static_cast<std::uint8_t>(c));
            --left;
        } else {
            int length = c - kFirstLength;
            if (length > left) length = static_cast<int>(left);
            // Room for a distance class and its extra bits.
            in.Need(kMaxCodeBits + kWindowBits - 1);
            const int j = d->DecodePt(in);
            const int dist = j <= 1 ? j : (1 << (j - 1)) + static_cast<int>(in.Take(j - 1));
            in.CheckEnd();
            out.Copy(dist + 1, length);
            left -= length;
        }
        out.Settle();
    }
    out.Finish();
}

}  // namespace kf::codec
