#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "codec_test_support.h"
#include "lzh_model.h"

namespace kf {
namespace {

using codec::LzhModel;
using test::BitBuilder;
using test::Bytes;

// The model's starting tree gives symbols 116 to 313 the 8-bit codes c - 116 and symbols 0 to
// 115 the 9-bit codes 396 + c. Each of the first updates moves the sent symbol's leaf to the
// place of the last leaf still of weight 1 (313, then 312, ...) and moves nothing else, so the
// k-th symbol of a stream (from 0) keeps its starting code when it is new and below 314 - k.
void PutStartingCode(BitBuilder& bits, int symbol) {
    if (symbol >= 116)
        bits.Put(8, static_cast<std::uint32_t>(symbol - 116));
    else
        bits.Put(9, static_cast<std::uint32_t>(396 + symbol));
}

// The distance's upper six bits as a 3- to 8-bit prefix code, then the lower six.
void PutDistance(BitBuilder& bits, int d) {
    struct Range {
        int firstUpper, bits, firstCode;
    };
    const Range ranges[] = {{0, 3, 0x00},  {1, 4, 0x20},  {4, 5, 0x50},
                            {12, 6, 0x90}, {24, 7, 0xC0}, {48, 8, 0xF0}};
    int u = d >> 6;
    const Range* r = ranges;
    for (const auto& range : ranges)
        if (u >= range.firstUpper) r = &range;
    int code = r->firstCode + (u - r->firstUpper) * (1 << (8 - r->bits));
    bits.Put(r->bits, static_cast<std::uint32_t>(code >> (8 - r->bits)));
    bits.Put(6, static_cast<std::uint32_t>(d & 63));
}

struct Step {
    int symbol;
    int distance = 0;
};

Bytes BuildStream(std::initializer_list<Step> steps) {
    BitBuilder bits;
    std::set<int> sent;
    for (const auto& s : steps) {
        const int k = static_cast<int>(sent.size());
        EXPECT_TRUE(s.symbol < 314 - k && sent.insert(s.symbol).second)
            << "symbol " << s.symbol << " no longer has its starting code";
        PutStartingCode(bits, s.symbol);
        if (s.symbol >= 256) PutDistance(bits, s.distance);
    }
    return bits.bytes();
}

TEST(Lzh, WindowStartsAsSpacesThenZeros) {
    struct Case {
        const char* name;
        std::initializer_list<Step> steps;
        Bytes plain;
    };
    // The ring starts at 4036: 4036 spaces before it, then 60 zero bytes at 4036-4095.
    const Case cases[] = {
        {"match of 3 at distance 0 copies spaces", {{256, 0}}, Bytes(3, ' ')},
        {"longest match, farthest distance", {{313, 4095}}, Bytes(60, 0)},
        {"first space", {{256, 4035}}, Bytes(3, ' ')},
        {"positions 4036 and up are zero", {{256, 4041}}, Bytes(3, 0)},
        {"overlapping copy of the last byte", {{'x'}, {258, 0}}, Bytes(6, 'x')},
        {"literal, then its copy", {{'a'}, {'b'}, {'c'}, {256, 2}}, test::ToBytes("abcabc")},
    };
    for (const auto& c : cases) {
        Bytes coded = BuildStream(c.steps);
        auto out = test::Expand(kMethodLZH, coded, static_cast<std::int64_t>(c.plain.size()));
        EXPECT_EQ(out.bytes, c.plain) << c.name;
        EXPECT_EQ(out.checksum, test::ByteSum(c.plain)) << c.name;
    }
}

// Every prefix code of the distance's upper bits, checked against the initial window.
TEST(Lzh, EveryDistanceCode) {
    for (int upper = 0; upper < 64; ++upper) {
        const int d = upper * 64 + (upper * 7) % 64;
        Bytes ring(4096, 0);
        std::fill(ring.begin(), ring.begin() + 4036, ' ');
        Bytes plain;
        for (int k = 0; k < 3; ++k) {
            ring[4036 + k] = ring[(4036 - d - 1 + k + 4096) % 4096];
            plain.push_back(ring[4036 + k]);
        }
        EXPECT_EQ(test::Expand(kMethodLZH, BuildStream({{256, d}}), 3).bytes, plain) << d;
    }
}

TEST(Lzh, UpToSixteenBitsPastTheEndReadAsZero) {
    BitBuilder zeros;
    zeros.Put(32, 0);
    zeros.Put(32, 0);
    auto fromZeros = test::Expand(kMethodLZH, zeros.bytes(), 20);
    ASSERT_EQ(fromZeros.bytes.size(), 20u);
    // From the model's start the all-zero path leads to 't' in 8 bits; the next symbol takes
    // more than the 8 padding bits left.
    EXPECT_EQ(test::Expand(kMethodLZH, {}, 1).bytes, Bytes{fromZeros.bytes[0]});
    EXPECT_EQ(fromZeros.bytes[0], 't');
    EXPECT_THROW(test::Expand(kMethodLZH, {}, 2), EEntryDataEnded);
}

// The first update swaps the leaves of the symbol sent (weight 2 now) and of symbol 313, so
// each takes the other's code: after 'x' (code 4), 'x' is 197 and 313 is 4.
TEST(Lzh, FirstUpdateSwapsTheSentLeafWithTheLast) {
    struct Case {
        const char* name;
        int secondCode;
        bool match;
        Bytes plain;
    };
    const Case cases[] = {
        {"'x' again", 197, false, Bytes(2, 'x')},
        {"symbol 313", 4, true, Bytes(61, 'x')},
    };
    for (const auto& c : cases) {
        BitBuilder bits;
        PutStartingCode(bits, 'x');
        bits.Put(8, static_cast<std::uint32_t>(c.secondCode));
        if (c.match) PutDistance(bits, 0);
        auto size = static_cast<std::int64_t>(c.plain.size());
        EXPECT_EQ(test::Expand(kMethodLZH, bits.bytes(), size).bytes, c.plain) << c.name;
    }
}

TEST(Lzh, MatchIsCutAtTheExpandedSize) {
    Bytes coded = BuildStream({{'z'}, {312, 0}});
    EXPECT_EQ(test::Expand(kMethodLZH, coded, 10).bytes, Bytes(10, 'z'));
}

TEST(LzhModel, StaysSortedAndConsistentAcrossRebuilds) {
    LzhModel model;
    std::uint32_t updates = 0;
    for (int round = 0; round < 3; ++round) {
        // Skewed symbols so the tree reshapes; enough updates to pass 0x8000 several times.
        for (int i = 0; i < 40000; ++i, ++updates)
            model.Update((i * i + round) % 40 + (i % 7) * 40);
    }
    for (int i = 0; i + 1 < LzhModel::kNodes; ++i) ASSERT_LE(model.freq[i], model.freq[i + 1]);
    EXPECT_LE(model.freq[LzhModel::kRoot], LzhModel::kMaxFreq);
    for (int c = 0; c < LzhModel::kSymbols; ++c) {
        int leaf = model.prnt[c + LzhModel::kNodes];
        ASSERT_EQ(model.son[leaf], c + LzhModel::kNodes);
    }
    for (int i = 0; i < LzhModel::kNodes; ++i) {
        int s = model.son[i];
        if (s < LzhModel::kNodes) {
            ASSERT_EQ(model.prnt[s], i);
            ASSERT_EQ(model.prnt[s + 1], i);
            ASSERT_EQ(model.freq[i], model.freq[s] + model.freq[s + 1]);
        }
    }
    EXPECT_GT(updates, 3u * LzhModel::kMaxFreq);
}

}  // namespace
}  // namespace kf
