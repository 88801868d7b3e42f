#include <gtest/gtest.h>

#include <algorithm>

#include "codec_test_support.h"
#include "lzh_model.h"

namespace kf {
namespace {

using codec::LzhModel;
using test::BitBuilder;
using test::Bytes;

// Sends a symbol's path through the model as it stands, then updates it the same way the
// decoder will.
void PutSymbol(BitBuilder& bits, LzhModel& model, int symbol) {
    std::vector<int> path;
    for (int j = model.prnt[symbol + LzhModel::kNodes]; j != LzhModel::kRoot; j = model.prnt[j])
        path.push_back(j & 1);
    for (auto it = path.rbegin(); it != path.rend(); ++it) bits.Put(1, *it);
    model.Update(symbol);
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
    LzhModel model;
    for (const auto& s : steps) {
        PutSymbol(bits, model, s.symbol);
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

TEST(Lzh, MatchIsCutAtTheExpandedSize) {
    Bytes coded = BuildStream({{'z'}, {313, 0}});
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
