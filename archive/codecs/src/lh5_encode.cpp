// The LH5 writer. What it writes is read by lh5_decode.cpp; besides the layout, these choices
// fix the stream for a given input:
// - Matches: at each position the longest earlier copy of 3 to 256 input bytes at most 8192
//   bytes back, the nearest of equal ones, found as match_finder.h says; the search looks at the
//   512 newest earlier positions that begin with the same three bytes and no further, which only
//   very repetitive input notices. No match reaches into the decoder's starting spaces.
// - One byte of laziness: the match at a position is sent when it is 3 or more long and the
//   match at the next position is not longer; otherwise the byte goes as a literal and the next
//   position is weighed the same way.
// - Blocks: the symbols are counted as they would fill a 16384-byte buffer with a flag byte per
//   eight symbols, a literal taking one byte and a match three. When the first of a group of
//   eight is due and the fill has reached 16360, the block is sent before it; the rest is sent
//   at the end. At most 14544 symbols make a block, so its count is never 0 (65536).
// - Each block's codes are built from its own counts (huffman.h). A code of one symbol, and the
//   distance code of a block without matches, is sent as a count of 0 and the symbol (0 when
//   there is none).
// - The stream ends with 7 zero bits, which push out the last partly filled byte; the bits that
//   do not make a whole byte are dropped, so an empty input gives an empty stream.
#include <algorithm>
#include <bit>
#include <memory>

#include "bit_io.h"
#include "codecs.h"
#include "huffman.h"
#include "lh5_tables.h"
#include "match_finder.h"

namespace kf::codec {

using namespace lh5;

namespace {

// Earlier positions a match search looks at.
constexpr int kCandidates = 512;
// The fill at which a block is sent, and the most symbols that fill can hold.
constexpr int kBlockFill = 16360;
constexpr int kMaxBlockSymbols = 16384;

int DistanceClass(unsigned d) {
    return static_cast<int>(std::bit_width(d));
}

struct Lh5Encoder {
    explicit Lh5Encoder(CodecIo& io) : finder(io), out(io) {}

    MatchFinder<kWindow, kMaxMatch> finder;
    BitWriter out;

    // The block being gathered. `fill` counts the bytes the symbols would take in a buffer with
    // one flag byte per eight symbols, a literal taking one byte and a match three.
    std::uint16_t symbol[kMaxBlockSymbols];
    std::uint16_t distance[kMaxBlockSymbols];
    int count = 0;
    int fill = 0;
    std::uint32_t cFreq[kLiteralLengths] = {};
    std::uint32_t pFreq[kDistanceClasses] = {};
    std::uint32_t tFreq[kLengthCodes] = {};
    std::uint8_t cLen[kLiteralLengths];
    std::uint8_t pLen[kDistanceClasses];
    std::uint8_t tLen[kLengthCodes];
    std::uint16_t cCode[kLiteralLengths];
    std::uint16_t pCode[kDistanceClasses];
    std::uint16_t tCode[kLengthCodes];

    void Add(int sym, unsigned dist);
    void SendBlock();
    void CountLengthCodes(int n);
    void SendLengthCode(int t) { out.Put(tLen[t], tCode[t]); }
    void SendCLengths(int n);
    void SendPtLengths(const std::uint8_t* len, int symbols, int countBits, int special);
};

void Lh5Encoder::Add(int sym, unsigned dist) {
    if (count % 8 == 0) {
        if (fill >= kBlockFill) SendBlock();
        ++fill;
    }
    symbol[count] = static_cast<std::uint16_t>(sym);
    distance[count] = static_cast<std::uint16_t>(dist);
    ++count;
    ++cFreq[sym];
    if (sym < 256) {
        fill += 1;
    } else {
        fill += 3;
        ++pFreq[DistanceClass(dist)];
    }
}

// Runs of zero lengths: 1-2 as that many 0s, 3-18 as 1 + 4 bits, 19 as 0 then 1 + 4 bits,
// 20 and more as 2 + 9 bits; a length L as L + 2.
template <typename Emit>
void ForEachLengthCode(const std::uint8_t* cLen, int n, Emit emit) {
    int i = 0;
    while (i < n) {
        int len = cLen[i++];
        if (len != 0) {
            emit(len + 2, 0, 0);
            continue;
        }
        int run = 1;
        while (i < n && cLen[i] == 0) ++i, ++run;
        if (run <= 2) {
            for (int k = 0; k < run; ++k) emit(0, 0, 0);
        } else if (run <= 18) {
            emit(1, 4, run - 3);
        } else if (run == 19) {
            emit(0, 0, 0);
            emit(1, 4, 15);
        } else {
            emit(2, 9, run - 20);
        }
    }
}

void Lh5Encoder::CountLengthCodes(int n) {
    std::fill(std::begin(tFreq), std::end(tFreq), 0u);
    ForEachLengthCode(cLen, n, [&](int t, int, int) { ++tFreq[t]; });
}

void Lh5Encoder::SendCLengths(int n) {
    out.Put(9, static_cast<std::uint32_t>(n));
    ForEachLengthCode(cLen, n, [&](int t, int bits, int value) {
        SendLengthCode(t);
        out.Put(bits, static_cast<std::uint32_t>(value));
    });
}

// Lengths below 7 in 3 bits, longer ones as 111, a 1 per extra length and a closing 0.
void Lh5Encoder::SendPtLengths(const std::uint8_t* len, int symbols, int countBits, int special) {
    int n = symbols;
    while (n > 0 && len[n - 1] == 0) --n;
    out.Put(countBits, static_cast<std::uint32_t>(n));
    int i = 0;
    while (i < n) {
        int k = len[i++];
        if (k <= 6)
            out.Put(3, static_cast<std::uint32_t>(k));
        else
            out.Put(k - 3, (1u << (k - 3)) - 2);
        if (i == special) {
            int zeros = 0;
            while (zeros < 3 && i < n && len[i] == 0) ++i, ++zeros;
            out.Put(2, static_cast<std::uint32_t>(zeros));
        }
    }
}

int OnlySymbol(const std::uint32_t* freq, int symbols) {
    for (int i = 0; i < symbols; ++i)
        if (freq[i] != 0) return i;
    return 0;
}

void Lh5Encoder::SendBlock() {
    out.Put(16, static_cast<std::uint32_t>(count));
    if (BuildCodeLengths(cFreq, kLiteralLengths, kMaxCodeBits, cLen) > 1) {
        int n = kLiteralLengths;
        while (n > 0 && cLen[n - 1] == 0) --n;
        CountLengthCodes(n);
        if (BuildCodeLengths(tFreq, kLengthCodes, kMaxCodeBits, tLen) > 1) {
            SendPtLengths(tLen, kLengthCodes, 5, 3);
        } else {
            out.Put(5, 0);
            out.Put(5, static_cast<std::uint32_t>(OnlySymbol(tFreq, kLengthCodes)));
        }
        MakeCodes(tLen, kLengthCodes, tCode);
        SendCLengths(n);
    } else {
        out.Put(5, 0);
        out.Put(5, 0);
        out.Put(9, 0);
        out.Put(9, static_cast<std::uint32_t>(OnlySymbol(cFreq, kLiteralLengths)));
    }
    if (BuildCodeLengths(pFreq, kDistanceClasses, kMaxCodeBits, pLen) > 1) {
        SendPtLengths(pLen, kDistanceClasses, 4, -1);
    } else {
        out.Put(4, 0);
        out.Put(4, static_cast<std::uint32_t>(OnlySymbol(pFreq, kDistanceClasses)));
    }
    MakeCodes(cLen, kLiteralLengths, cCode);
    MakeCodes(pLen, kDistanceClasses, pCode);

    for (int i = 0; i < count; ++i) {
        const int sym = symbol[i];
        out.Put(cLen[sym], cCode[sym]);
        if (sym < 256) continue;
        const unsigned d = distance[i];
        const int j = DistanceClass(d);
        out.Put(pLen[j], pCode[j]);
        if (j > 1) out.Put(j - 1, d & ((1u << (j - 1)) - 1));
    }
    count = 0;
    fill = 0;
    std::fill(std::begin(cFreq), std::end(cFreq), 0u);
    std::fill(std::begin(pFreq), std::end(pFreq), 0u);
}

}  // namespace

void Lh5Encode(CodecIo& io) {
    auto e = std::make_unique<Lh5Encoder>(io);
    auto& finder = e->finder;
    // Moves the coding position one byte on and enters it into the chains.
    auto step = [&] {
        finder.Advance();
        finder.Fill();
        finder.Insert();
    };
    finder.Fill();
    finder.Insert();
    Match here = finder.Find(kMinMatch - 1, kCandidates);
    while (finder.Lookahead() > 0) {
        const std::uint8_t byte = *finder.Here();
        step();
        // Only a longer match at the next position changes what is sent here.
        const Match next = finder.Find(here.length, kCandidates);
        if (here.length >= kMinMatch && next.length == 0) {
            e->Add(here.length + kFirstLength, static_cast<unsigned>(here.back - 1));
            for (int k = 1; k < here.length; ++k) step();
            here = finder.Find(kMinMatch - 1, kCandidates);
        } else {
            e->Add(byte, 0);
            here = next;
        }
    }
    if (e->count > 0) e->SendBlock();
    e->out.Put(7, 0);
}

}  // namespace kf::codec
