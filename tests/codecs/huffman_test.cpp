#include <gtest/gtest.h>

#include <vector>

#include "huffman.h"
#include "lh5_tables.h"

namespace kf {
namespace {

std::uint64_t KraftSum(const std::vector<std::uint8_t>& lengths) {
    std::uint64_t sum = 0;
    for (auto len : lengths)
        if (len) sum += std::uint64_t{1} << (16 - len);
    return sum;
}

TEST(Huffman, LengthsAreLimitedAndFillTheCodeSpace) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> freq;
    };
    std::vector<std::uint32_t> fibonacci = {1, 1};
    while (fibonacci.size() < 30)
        fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
    std::vector<std::uint32_t> flat(510, 7);
    std::vector<std::uint32_t> sparse(510, 0);
    sparse[3] = 1000;
    sparse[400] = 1;
    sparse[509] = 1;
    const Case cases[] = {
        {"fibonacci weights want 29 bits", fibonacci},
        {"flat", flat},
        {"sparse", sparse},
        {"two", {0, 5, 0, 9}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> lengths(c.freq.size());
        int used = codec::BuildCodeLengths(c.freq.data(), static_cast<int>(c.freq.size()), 16,
                                           lengths.data());
        EXPECT_GE(used, 2) << c.name;
        EXPECT_EQ(KraftSum(lengths), 1u << 16) << c.name;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_LE(lengths[i], 16) << c.name;
            EXPECT_EQ(lengths[i] != 0, c.freq[i] != 0) << c.name << " symbol " << i;
            // A more frequent symbol never gets a longer code.
            for (std::size_t j = 0; j < lengths.size(); ++j)
                if (c.freq[i] > c.freq[j] && c.freq[j] != 0) {
                    ASSERT_LE(lengths[i], lengths[j]);
                }
        }
    }
}

TEST(Huffman, FewerThanTwoSymbolsGiveNoCode) {
    std::vector<std::uint8_t> lengths(4, 9);
    const std::uint32_t one[] = {0, 0, 3, 0};
    const std::uint32_t none[] = {0, 0, 0, 0};
    EXPECT_EQ(codec::BuildCodeLengths(one, 4, 16, lengths.data()), 1);
    EXPECT_EQ(lengths, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(codec::BuildCodeLengths(none, 4, 16, lengths.data()), 0);
}

// The encoder's code values are the ones the decoder's table assigns.
TEST(Huffman, CodesMatchTheDecoderTable) {
    const std::uint8_t lengths[] = {3, 0, 2, 3, 4, 4, 2, 0, 3};
    std::uint16_t codes[9];
    codec::MakeCodes(lengths, 9, codes);
    std::uint16_t table[256], left[17], right[17];
    codec::lh5::MakeTable(9, lengths, 8, table, left, right);
    for (int sym = 0; sym < 9; ++sym) {
        if (!lengths[sym]) continue;
        int index = codes[sym] << (8 - lengths[sym]);
        EXPECT_EQ(table[index], sym);
    }
}

}  // namespace
}  // namespace kf
