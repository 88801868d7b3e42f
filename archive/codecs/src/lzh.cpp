// The LZH format: LZ77 over a 4096-byte ring with no header of its own, bits most significant
// first. Each symbol is a path through the adaptive Huffman tree of lzh_model.h, root first:
// 0-255 a literal, 256-313 a match of symbol - 253 bytes (3 to 60). A match's distance d (0 to
// 4095, the copy starting d + 1 bytes back) follows as a prefix code of 3 to 8 bits for its
// upper six bits, shortest for the nearest, and its lower six bits as they are. The ring starts
// as spaces in places 0 to 4035 and zeros in 4036 to 4095, written from 4036 on, and a match
// may copy those bytes. The writer pads its last byte with zero bits; a match is copied whole
// but the output stops at the expanded size.
#include <memory>

#include "bit_io.h"
#include "codecs.h"
#include "history.h"
#include "lzh_model.h"
#include "match_finder.h"

namespace kf::codec {

namespace {

constexpr int kWindow = 4096;
constexpr int kMaxMatch = 60;
constexpr int kMinMatch = 3;
constexpr int kFirstLength = 256 - kMinMatch;  // symbol = length + 253
constexpr int kCandidates = 64;                // earlier positions a match search looks at

// The upper six bits of a distance get a prefix code of 3 to 8 bits, shortest for the
// nearest; the lower six follow as they are.
struct DistanceCode {
    std::uint8_t len[64];
    std::uint8_t code[64];  // left-aligned in a byte
    std::uint8_t decodeUpper[256];
    std::uint8_t decodeLen[256];

    constexpr DistanceCode() : len(), code(), decodeUpper(), decodeLen() {
        int u = 0;
        int value = 0;
        for (int bits = 3; bits <= 8; ++bits) {
            // 1, 3, 8, 12, 24 and 16 codes of 3, 4, ... 8 bits.
            constexpr int kCount[] = {1, 3, 8, 12, 24, 16};
            for (int n = 0; n < kCount[bits - 3]; ++n, ++u) {
                len[u] = static_cast<std::uint8_t>(bits);
                code[u] = static_cast<std::uint8_t>(value);
                for (int v = value; v < value + (1 << (8 - bits)); ++v) {
                    decodeUpper[v] = static_cast<std::uint8_t>(u);
                    decodeLen[v] = static_cast<std::uint8_t>(bits);
                }
                value += 1 << (8 - bits);
            }
        }
    }
};

constexpr DistanceCode kDistance;

struct Decoder {
    explicit Decoder(CodecIo& io) : out(io) {}
    LzhModel model;
    History<kWindow, kMaxMatch> out;
};

int DecodeSymbol(LzhModel& model, BitReader& in) {
    // Weights below 2^15 keep the tree within 22 levels, so one refill serves a symbol and its
    // distance; deeper walks would only cost another refill.
    in.Need(48);
    int c = model.son[LzhModel::kRoot];
    for (;;) {
        std::uint64_t bits = in.PeekAll();
        int depth = 0;
        while (c < LzhModel::kNodes && depth < 34) {
            c = model.son[c + static_cast<int>(bits >> 63)];
            bits <<= 1;
            ++depth;
        }
        in.Skip(depth);
        if (c >= LzhModel::kNodes) break;
        in.Refill();
    }
    c -= LzhModel::kNodes;
    model.Update(c);
    return c;
}

int DecodeDistance(BitReader& in) {
    in.Need(14);
    std::uint32_t v = in.Take(8);
    int upper = kDistance.decodeUpper[v];
    int extra = kDistance.decodeLen[v] - 2;
    v = (v << extra) | in.Take(extra);
    return (upper << 6) | static_cast<int>(v & 63);
}

}  // namespace

void LzhDecode(CodecIo& io, std::int64_t size) {
    if (size <= 0) return;
    auto d = std::make_unique<Decoder>(io);
    // The ring starts at 4036 with spaces before it and zeros in its last 60 places, which a
    // match reaching back 4037 to 4096 bytes finds.
    std::fill(d->out.Initial(), d->out.Initial() + kMaxMatch, 0);
    std::fill(d->out.Initial() + kMaxMatch, d->out.Initial() + kWindow, ' ');
    BitReader in(io);
    std::int64_t left = size;
    while (left > 0) {
        int c = DecodeSymbol(d->model, in);
        if (c < 256) {
            in.CheckEnd();
            d->out.Literal(static_cast<std::uint8_t>(c));
            --left;
        } else {
            int length = c - kFirstLength;
            if (length > left) length = static_cast<int>(left);
            const int back = DecodeDistance(in) + 1;
            in.CheckEnd();
            d->out.Copy(back, length);
            left -= length;
        }
        d->out.Settle();
    }
    d->out.Finish();
}

namespace {

struct Encoder {
    explicit Encoder(CodecIo& io) : finder(io) {}
    LzhModel model;
    MatchFinder<kWindow, kMaxMatch> finder;
};

// Sends the path from the root to the symbol's leaf, then updates the model.
void EncodeSymbol(LzhModel& model, BitWriter& out, int c) {
    std::uint64_t code = 0;
    int len = 0;
    for (int j = model.prnt[c + LzhModel::kNodes]; j != LzhModel::kRoot; j = model.prnt[j]) {
        code |= static_cast<std::uint64_t>(j & 1) << len;
        ++len;
    }
    while (len > 16) {
        len -= 16;
        out.Put(16, static_cast<std::uint32_t>(code >> len));
    }
    out.Put(len, static_cast<std::uint32_t>(code));
    model.Update(c);
}

void EncodeDistance(BitWriter& out, int d) {
    int upper = d >> 6;
    out.Put(kDistance.len[upper], kDistance.code[upper] >> (8 - kDistance.len[upper]));
    out.Put(6, static_cast<std::uint32_t>(d & 63));
}

}  // namespace

void LzhEncode(CodecIo& io) {
    auto e = std::make_unique<Encoder>(io);
    BitWriter out(io);
    auto& finder = e->finder;
    finder.Fill();
    while (finder.Lookahead() > 0) {
        finder.Insert();
        Match m = finder.Find(kMinMatch - 1, kCandidates);
        if (m.length < kMinMatch) {
            EncodeSymbol(e->model, out, *finder.Here());
            finder.Advance();
        } else {
            EncodeSymbol(e->model, out, m.length + kFirstLength);
            EncodeDistance(out, m.back - 1);
            finder.Advance();
            for (int k = 1; k < m.length; ++k) {
                finder.Fill();
                finder.Insert();
                finder.Advance();
            }
        }
        finder.Fill();
    }
    out.Finish();
}

}  // namespace kf::codec
