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

// One canonical code as the decoder looks it up (lh5_tables.h): its lengths, the table on
// its first kTableBits bits and the tree past them.
template <int kMaxSymbols, int kTableBits>
struct CodeTables {
    int symbols = kMaxSymbols;  // of this block's code: at most kMaxSymbols
    std::uint8_t len[kMaxSymbols];
    std::uint16_t table[1 << kTableBits];
    // The code length of each table entry that is a symbol, so that a lookup needs no second,
    // dependent load before the bits are skipped.
    std::uint8_t tableLen[1 << kTableBits];
    std::uint16_t left[2 * kMaxSymbols - 1];
    std::uint16_t right[2 * kMaxSymbols - 1];

    // A code of `symbols` whose lengths are in `len`.
    void Make() {
        MakeTable(symbols, len, kTableBits, table, left, right);
        for (int i = 0; i < (1 << kTableBits); ++i)
            tableLen[i] = table[i] < symbols ? len[table[i]] : 0;
    }
    // The code of the one symbol `c`, read with 0 bits.
    void MakeSingle(int c) {
        if (c >= symbols) throw ELZHBadDecodeTable();
        std::fill(len, len + symbols, std::uint8_t{0});
        std::fill(std::begin(table), std::end(table), static_cast<std::uint16_t>(c));
        std::fill(std::begin(tableLen), std::end(tableLen), std::uint8_t{0});
    }
    // Needs 16 bits available.
    [[gnu::always_inline]] int Decode(BitReader& in) const {
        const std::uint32_t view = in.Peek16();
        const std::uint32_t entry = view >> (16 - kTableBits);
        int c = table[entry];
        if (c < symbols) {
            in.Skip(tableLen[entry]);
            return c;
        }
        std::uint32_t mask = 1u << (15 - kTableBits);
        do {
            c = (view & mask) ? right[c] : left[c];
            mask >>= 1;
        } while (c >= symbols && mask != 0);
        if (c >= symbols) throw ELZHBadDecodeTable();
        in.Skip(len[c]);
        return c;
    }
};

struct Lh5Decoder {
    explicit Lh5Decoder(CodecIo& io) : out(io) {}

    CodeTables<kLiteralLengths, kLiteralTableBits> c;
    // The NT code of a block's header, then its NP code.
    CodeTables<kLengthCodes, kSmallTableBits> pt;
    History<kWindow, kMaxMatch> out;

    // All of these are inlined into Lh5Decode: once the reader's address reached a call, the
    // compiler would keep its bits in memory through every output byte stored.
    [[gnu::always_inline]] inline void ReadBlockHeader(BitReader& in);
    [[gnu::always_inline]] inline void ReadPtLengths(BitReader& in, int symbols, int countBits,
                                                     int special);
    [[gnu::always_inline]] inline void ReadCLengths(BitReader& in);
};

// A code of length 0 to 6 is 3 bits; 7 and longer are 111 followed by one 1 bit per extra
// length and a closing 0. After the `special`th length a 2-bit count of zero lengths follows.
void Lh5Decoder::ReadPtLengths(BitReader& in, int symbols, int countBits, int special) {
    pt.symbols = symbols;
    const int n = static_cast<int>(in.Get(countBits));
    if (n == 0) {
        pt.MakeSingle(static_cast<int>(in.Get(countBits)));
        return;
    }
    if (n > symbols) throw ELZHBadDecodeTable();
    int i = 0;
    while (i < n) {
        in.Need(20);
        const std::uint32_t view = in.Peek16();
        int length = static_cast<int>(view >> 13);
        if (length == 7) {
            for (std::uint32_t mask = 1u << 12; mask != 0 && (view & mask) != 0; mask >>= 1)
                ++length;
            if (length > kMaxCodeBits) throw ELZHBadDecodeTable();
        }
        in.Skip(length < 7 ? 3 : length - 3);
        pt.len[i++] = static_cast<std::uint8_t>(length);
        if (i == special) {
            const int zeros = static_cast<int>(in.Get(2));
            for (int k = 0; k < zeros && i < symbols; ++k) pt.len[i++] = 0;
        }
    }
    std::fill(pt.len + i, pt.len + symbols, std::uint8_t{0});
    pt.Make();
}

// The literal/length code lengths, sent with the NT code: 0 is one zero length, 1 and 2 are
// runs of 3-18 and 20-531 zero lengths, k >= 3 is a length of k - 2.
void Lh5Decoder::ReadCLengths(BitReader& in) {
    const int n = static_cast<int>(in.Get(kCountBitsLiteral));
    if (n == 0) {
        c.MakeSingle(static_cast<int>(in.Get(kCountBitsLiteral)));
        return;
    }
    if (n > kLiteralLengths) throw ELZHBadDecodeTable();
    int i = 0;
    while (i < n) {
        in.Need(kMaxCodeBits);
        const int k = pt.Decode(in);
        if (k > 2) {
            c.len[i++] = static_cast<std::uint8_t>(k - 2);
            continue;
        }
        int run = 1;
        if (k == 1) run = static_cast<int>(in.Get(4)) + 3;
        if (k == 2) run = static_cast<int>(in.Get(kCountBitsLiteral)) + 20;
        if (run > kLiteralLengths - i) throw ELZHBadDecodeTable();
        std::fill(c.len + i, c.len + i + run, std::uint8_t{0});
        i += run;
    }
    std::fill(c.len + i, c.len + kLiteralLengths, std::uint8_t{0});
    c.Make();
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
        const int c = d->c.Decode(in);
        if (c < 256) {
            in.CheckEnd();
            out.Literal(static_cast<std::uint8_t>(c));
            --left;
        } else {
            int length = c - kFirstLength;
            if (length > left) length = static_cast<int>(left);
            // Room for a distance class and its extra bits.
            in.Need(kMaxCodeBits + kWindowBits - 1);
            const int j = d->pt.Decode(in);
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
