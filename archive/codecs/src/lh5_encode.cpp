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

constexpr int kChain = 256;      // candidates looked at per position
constexpr int kGoodMatch = 16;   // after a match this long, look at a quarter of them
constexpr int kNiceMatch = 128;  // a match this long ends the search
// A block is sent when the symbols would fill this many bytes of a buffer with one flag byte
// per eight symbols, a literal taking one byte and a match three: at most 58262 symbols, so
// the count always fits the block's 16 bits.
constexpr int kBlockFill = 65536;
constexpr int kMaxBlockSymbols = kBlockFill / 9 * 8 + 8;

// Prices in sixteenths of a bit, of the codes of the block sent last: a match is worth its
// bytes as literals (at the average literal's price) less its length and distance codes.
constexpr int kBit = 16;
constexpr int kUnusedLength = 13 * kBit;  // what the codes of the last block left out
constexpr int kUnusedClass = 10 * kBit;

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

    int literalPrice = 8 * kBit;
    int lengthPrice[kMaxMatch + 1];
    int classPrice[kDistanceClasses];

    void Add(int sym, unsigned dist);
    void PriceBeforeAnyBlock();
    void PriceFromCodes();
    int Gain(const Match& m) const {
        return m.length * literalPrice - lengthPrice[m.length] -
               classPrice[DistanceClass(static_cast<unsigned>(m.back - 1))];
    }
    void SendBlock();
    void CountLengthCodes(int n);
    void SendLengthCode(int t) { out.Put(tLen[t], tCode[t]); }
    void SendCLengths(int n);
    void SendPtLengths(const std::uint8_t* len, int symbols, int countBits, int special);
};

// Before the first block: rules of thumb.
void Lh5Encoder::PriceBeforeAnyBlock() {
    literalPrice = 7 * kBit;
    for (int len = kMinMatch; len <= kMaxMatch; ++len)
        lengthPrice[len] = (len < 8 ? 6 : len < 32 ? 9 : 12) * kBit;
    for (int j = 0; j < kDistanceClasses; ++j) classPrice[j] = (5 + std::max(j - 1, 0)) * kBit;
}

void Lh5Encoder::PriceFromCodes() {
    std::uint64_t literals = 0, bits = 0;
    for (int c = 0; c < 256; ++c) {
        literals += cFreq[c];
        bits += std::uint64_t{cFreq[c]} * cLen[c];
    }
    literalPrice = literals ? static_cast<int>(bits * kBit / literals) : 8 * kBit;
    for (int len = kMinMatch; len <= kMaxMatch; ++len) {
        const int c = cLen[len + kFirstLength];
        lengthPrice[len] = c ? c * kBit : kUnusedLength;
    }
    for (int j = 0; j < kDistanceClasses; ++j)
        classPrice[j] = (pLen[j] ? pLen[j] * kBit : kUnusedClass) + std::max(j - 1, 0) * kBit;
}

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
    PriceFromCodes();
    count = 0;
    fill = 0;
    std::fill(std::begin(cFreq), std::end(cFreq), 0u);
    std::fill(std::begin(pFreq), std::end(pFreq), 0u);
}

}  // namespace

void Lh5Encode(CodecIo& io) {
    auto e = std::make_unique<Lh5Encoder>(io);
    e->PriceBeforeAnyBlock();
    auto& finder = e->finder;
    auto addMatch = [&](const Match& m) {
        e->Add(m.length + kFirstLength, static_cast<unsigned>(m.back - 1));
    };
    auto gain = [&](const Match& m) { return e->Gain(m); };
    // One byte of laziness: the match found at a position waits for the one at the next, and
    // the one that saves more is sent. A match that saves nothing is no match.
    Match pending;
    int pendingGain = 0;
    std::uint8_t pendingByte = 0;
    bool havePending = false;
    finder.Fill();
    while (finder.Lookahead() > 0) {
        finder.Insert();
        const bool longPending = havePending && pending.length >= kGoodMatch;
        const Match m = finder.FindBest(longPending ? kChain / 4 : kChain, kNiceMatch, gain);
        const int mGain = m.length ? e->Gain(m) : 0;
        if (havePending && pendingGain > 0 && mGain <= pendingGain) {
            addMatch(pending);
            for (int k = 2; k < pending.length; ++k) {
                finder.Advance();
                finder.Fill();
                finder.Insert();
            }
            finder.Advance();
            finder.Fill();
            havePending = false;
            continue;
        }
        if (havePending) e->Add(pendingByte, 0);
        pending = m;
        pendingGain = mGain;
        pendingByte = *finder.Here();
        havePending = true;
        finder.Advance();
        finder.Fill();
    }
    if (havePending) {
        if (pendingGain > 0)
            addMatch(pending);
        else
            e->Add(pendingByte, 0);
    }
    if (e->count > 0) e->SendBlock();
    // Pushes out the last partly filled byte.
    e->out.Put(7, 0);
}

}  // namespace kf::codec
