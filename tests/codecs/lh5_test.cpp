#include <gtest/gtest.h>

#include <string>

#include "codec_test_support.h"
#include "lh5_tables.h"

namespace kf {
namespace {

using test::BitBuilder;
using test::Bytes;

// One length of a pt table: 0-6 in 3 bits, 7 and more as 111, (len - 7) ones and a 0.
void PutPtLength(BitBuilder& b, int len) {
    if (len < 7)
        b.Put(3, static_cast<std::uint32_t>(len));
    else
        b.Put(len - 3, (1u << (len - 3)) - 2);
}

// A pt table sent with explicit lengths; `zeros` is the 2-bit count after the third length.
void PutPtTable(BitBuilder& b, int countBits, const std::vector<int>& lens, int special = -1,
                int zeros = 0) {
    b.Put(countBits, static_cast<std::uint32_t>(lens.size()));
    for (std::size_t i = 0; i < lens.size();) {
        PutPtLength(b, lens[i++]);
        if (static_cast<int>(i) == special) {
            b.Put(2, static_cast<std::uint32_t>(zeros));
            i += static_cast<std::size_t>(zeros);
        }
    }
}

// Block header parts for a code with a single symbol, read with 0 bits.
void PutSingle(BitBuilder& b, int countBits, int symbol) {
    b.Put(countBits, 0).Put(countBits, static_cast<std::uint32_t>(symbol));
}

// A block whose only literal/length symbol is `symbol`, with the distance table as given.
BitBuilder SingleSymbolBlock(int blocksize, int symbol) {
    BitBuilder b;
    b.Put(16, static_cast<std::uint32_t>(blocksize));
    PutSingle(b, 5, 0);
    PutSingle(b, 9, symbol);
    return b;
}

Bytes Decode(const Bytes& coded, std::int64_t size) {
    return test::Expand(kMethodLH5, coded, size).bytes;
}

TEST(Lh5MakeTable, CodeSpaceMustBeFilledExactly) {
    struct Case {
        std::vector<std::uint8_t> lengths;
        bool good;
    };
    const Case cases[] = {
        {{1, 2, 2}, true},
        {{2, 1, 2}, true},
        {{1, 1}, true},
        {{0, 0, 0}, true},  // all unused: every lookup gives symbol 0
        {{2, 2, 2, 2}, true},
        {{1}, false},           // half the code space
        {{1, 2}, false},        // under-full
        {{1, 1, 1}, false},     // over-full
        {{1, 1, 1, 1}, false},  // 2^16 over: wraps to 0 in 16-bit arithmetic
        {{1, 1, 2, 2, 2, 2}, false},
        {{1, 17, 17}, false},  // longer than 16 bits
    };
    for (const auto& c : cases) {
        std::uint16_t table[256], left[64], right[64];
        auto make = [&] {
            codec::lh5::MakeTable(static_cast<int>(c.lengths.size()), c.lengths.data(), 8, table,
                                  left, right);
        };
        if (c.good)
            EXPECT_NO_THROW(make());
        else
            EXPECT_THROW(make(), ELZHBadDecodeTable);
    }
}

TEST(Lh5MakeTable, LongCodesContinueAsATree) {
    // Lengths 1, 2, ... 15, 16, 16: code k is k ones and a zero.
    std::vector<std::uint8_t> lengths;
    for (int len = 1; len <= 16; ++len) lengths.push_back(static_cast<std::uint8_t>(len));
    lengths.push_back(16);
    std::uint16_t table[256], left[33], right[33];
    codec::lh5::MakeTable(17, lengths.data(), 8, table, left, right);
    EXPECT_EQ(table[0x00], 0);
    EXPECT_EQ(table[0x80], 1);
    EXPECT_EQ(table[0xFE], 7);
    int node = table[0xFF];  // 8 ones: continues in the tree
    ASSERT_GE(node, 17);
    EXPECT_EQ(left[node], 8);
    for (int sym = 9; sym <= 15; ++sym) node = right[node];
    EXPECT_EQ(left[node], 15);
    EXPECT_EQ(right[node], 16);
}

TEST(Lh5, SingleSymbolBlocksReadNoBits) {
    struct Case {
        const char* name;
        int symbol, distanceClass;
        Bytes plain;
    };
    const Case cases[] = {
        {"literal", 'A', 0, Bytes(3, 'A')},
        {"match of 47 copies the initial spaces", 300, 0, Bytes(47, ' ')},
        {"two matches of 3 at distance 1", 256, 1, Bytes(6, ' ')},
    };
    for (const auto& c : cases) {
        int blocksize = c.symbol < 256 ? 3 : 2;
        BitBuilder b = SingleSymbolBlock(blocksize, c.symbol);
        PutSingle(b, 4, c.distanceClass);
        auto size = static_cast<std::int64_t>(c.plain.size());
        EXPECT_EQ(Decode(b.bytes(), size), c.plain) << c.name;
    }
}

TEST(Lh5, AllZeroTablesDecodeSymbolZero) {
    BitBuilder b;
    b.Put(16, 5);
    PutPtTable(b, 5, {0});     // one length, 0
    b.Put(9, 3);               // three lengths, each NT symbol 0 read with 0 bits
    PutPtTable(b, 4, {0, 0});  // no distance code
    EXPECT_EQ(Decode(b.bytes(), 5), Bytes(5, 0));
}

// Literals a, b, c and four matches of 3 whose distances take classes 2, 3, 1 and 0.
TEST(Lh5, CanonicalCodesZeroRunsAndDistanceClasses) {
    BitBuilder b;
    b.Put(16, 7);
    // NT: symbol 2 (long zero run) is 0, symbol 4 (length 2) is 1; the special count skips 3.
    PutPtTable(b, 5, {0, 0, 1, 0, 1}, 3, 1);
    // NC: 97 zeros, a b c of length 2, 156 zeros, symbol 256 of length 2.
    b.Put(9, 257);
    b.Put(1, 0).Put(9, 97 - 20);
    b.Put(1, 1).Put(1, 1).Put(1, 1);
    b.Put(1, 0).Put(9, 156 - 20);
    b.Put(1, 1);
    // Distance classes 0 to 3, two bits each.
    PutPtTable(b, 4, {2, 2, 2, 2});
    b.Put(2, 0).Put(2, 1).Put(2, 2);  // a b c
    b.Put(2, 3).Put(2, 2).Put(1, 0);  // distance 2: class 2, extra bit 0
    b.Put(2, 3).Put(2, 3).Put(2, 1);  // distance 5: class 3, extra bits 01
    b.Put(2, 3).Put(2, 1);            // distance 1: class 1
    b.Put(2, 3).Put(2, 0);            // distance 0: class 0
    EXPECT_EQ(Decode(b.bytes(), 15), test::ToBytes("abcabcabcbcbbbb"));
}

TEST(Lh5, SixteenBitCodesWalkTheTree) {
    BitBuilder b;
    b.Put(16, 4);
    // NT: symbols 3 to 18 (lengths 1 to 16) with 4-bit codes 0000 to 1111.
    std::vector<int> nt(19, 4);
    nt[0] = nt[1] = nt[2] = 0;
    PutPtTable(b, 5, nt, 3, 0);
    b.Put(9, 17);
    for (int len = 1; len <= 16; ++len) b.Put(4, static_cast<std::uint32_t>(len - 1));
    b.Put(4, 15);
    PutSingle(b, 4, 0);
    b.Put(16, 0xFFFF).Put(16, 0xFFFE).Put(1, 0).Put(2, 2);  // symbols 16, 15, 0, 1
    EXPECT_EQ(Decode(b.bytes(), 4), (Bytes{16, 15, 0, 1}));
}

TEST(Lh5, BlockOfZeroSymbolsHolds65536) {
    BitBuilder b = SingleSymbolBlock(0, 'A');
    PutSingle(b, 4, 0);
    BitBuilder second = b;
    second.Put(16, 3);
    PutSingle(second, 5, 0);
    PutSingle(second, 9, 'B');
    PutSingle(second, 4, 0);
    Bytes out = Decode(second.bytes(), 65539);
    ASSERT_EQ(out.size(), 65539u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 65536), Bytes(65536, 'A'));
    EXPECT_EQ(Bytes(out.begin() + 65536, out.end()), Bytes(3, 'B'));
    // Without the second block its header would come from past the end of the data.
    EXPECT_EQ(Decode(b.bytes(), 65536), Bytes(65536, 'A'));
    EXPECT_THROW(Decode(b.bytes(), 65537), EEntryDataEnded);
}

TEST(Lh5, BadTables) {
    auto withDistances = [](const std::vector<int>& lens) {
        BitBuilder b = SingleSymbolBlock(1, 256);
        PutPtTable(b, 4, lens);
        return b;
    };
    auto zeroRun = [](int count) {
        BitBuilder b;
        b.Put(16, 1);
        PutPtTable(b, 5, {0, 0, 1, 0, 1}, 3, 1);  // 2 -> 0, 4 -> 1
        b.Put(9, 510).Put(1, 0).Put(9, static_cast<std::uint32_t>(count - 20));
        PutSingle(b, 4, 0);
        return b;
    };
    struct Case {
        const char* name;
        BitBuilder stream;
        bool good;
    };
    BitBuilder longLength = SingleSymbolBlock(1, 256);
    longLength.Put(4, 2);
    PutPtLength(longLength, 17);
    PutPtLength(longLength, 17);
    BitBuilder tooManyLengths;
    tooManyLengths.Put(16, 1).Put(5, 20);
    BitBuilder constantPastTheEnd = SingleSymbolBlock(1, 256);
    PutSingle(constantPastTheEnd, 4, 14);
    BitBuilder ncConstantPastTheEnd;
    ncConstantPastTheEnd.Put(16, 1);
    PutSingle(ncConstantPastTheEnd, 5, 0);
    PutSingle(ncConstantPastTheEnd, 9, 510);
    BitBuilder ncTooMany;
    ncTooMany.Put(16, 1);
    PutSingle(ncTooMany, 5, 0);
    ncTooMany.Put(9, 511);

    const Case cases[] = {
        {"lengths 1 2 2", withDistances({1, 2, 2}), true},
        {"lone length 1", withDistances({1}), false},
        {"four lengths of 1", withDistances({1, 1, 1, 1}), false},
        {"lengths 1 1 1", withDistances({1, 1, 1}), false},
        {"15 distance lengths", withDistances(std::vector<int>(15, 4)), false},
        {"length of 17 bits", longLength, false},
        {"distance constant 14", constantPastTheEnd, false},
        {"20 NT lengths", tooManyLengths, false},
        {"literal constant 510", ncConstantPastTheEnd, false},
        {"511 literal lengths", ncTooMany, false},
        {"zero run of 510 fits", zeroRun(510), true},
        {"zero run of 511", zeroRun(511), false},
        {"zero run of 531", zeroRun(531), false},
    };
    // Each block holds one symbol, decoded after the tables were read.
    for (const auto& c : cases) {
        if (c.good)
            EXPECT_NO_THROW(Decode(c.stream.bytes(), 1)) << c.name;
        else
            EXPECT_THROW(Decode(c.stream.bytes(), 1), ELZHBadDecodeTable) << c.name;
    }
}

TEST(Lh5, MatchIsCutAtTheExpandedSize) {
    BitBuilder b = SingleSymbolBlock(1, 509);  // one match of 256
    PutSingle(b, 4, 0);
    EXPECT_EQ(Decode(b.bytes(), 100), Bytes(100, ' '));
}

// Streams whose codes take the encoder's special forms: a single literal/length symbol, a
// single code-length symbol, no distances, one symbol per block position.
TEST(Lh5Encoder, SpecialCodeShapesRoundTrip) {
    Bytes everyByte(256);
    for (int i = 0; i < 256; ++i) everyByte[i] = static_cast<std::uint8_t>(i);
    Bytes longest;
    for (int i = 0; i < 40; ++i) longest.insert(longest.end(), everyByte.begin(), everyByte.end());
    struct Case {
        const char* name;
        Bytes plain;
    };
    const Case cases[] = {
        {"every byte once: all lengths 8", everyByte},
        {"two literals", test::ToBytes("ab")},
        {"one literal and one match", Bytes(259, 'x')},
        {"matches of 256 at distance 255", longest},
    };
    for (const auto& c : cases) {
        Bytes coded = test::EncodeWithoutBudget(kMethodLH5, c.plain);
        EXPECT_EQ(Decode(coded, static_cast<std::int64_t>(c.plain.size())), c.plain) << c.name;
    }
}

}  // namespace
}  // namespace kf
