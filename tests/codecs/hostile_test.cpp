#include <gtest/gtest.h>

#include <random>

#include "codec_test_support.h"

namespace kf {
namespace {

using test::Bytes;

// Decodes whatever comes; only the bad-table error (LH5) and the end of the data (LZ codecs)
// may escape, and never more than `size` bytes come out.
void DecodeHostile(std::uint8_t method, const Bytes& coded, std::int64_t size,
                   std::int32_t key = 0) {
    TMemoryStream source(coded), dest;
    try {
        RunCodec({key, {}}, dest, source, static_cast<std::int64_t>(coded.size()), size, method,
                 CodecMode::Expand, key != 0);
    } catch (const ELZHBadDecodeTable&) {
        ASSERT_EQ(method, kMethodLH5);
        EXPECT_LE(dest.Size(), size);
        return;
    } catch (const EEntryDataEnded&) {
        ASSERT_NE(method, kMethodRLE);
        EXPECT_LT(dest.Size(), size);
        return;
    }
    if (method == kMethodRLE)
        EXPECT_LE(dest.Size(), size);
    else
        EXPECT_EQ(dest.Size(), size);
}

const std::uint8_t kMethods[] = {kMethodRLE, kMethodLZH, kMethodLH5};

TEST(Hostile, RandomBytes) {
    std::mt19937 gen(1);
    for (int round = 0; round < 40; ++round) {
        Bytes coded = test::RandomBytes(gen() % 3000, gen());
        std::int64_t size = gen() % 100000;
        for (auto method : kMethods) DecodeHostile(method, coded, size);
    }
}

TEST(Hostile, TruncatedAndFlippedStreams) {
    Bytes plain;
    for (int i = 0; i < 3000; ++i) {
        std::string s = "entry " + std::to_string(i * 7919 % 1000) + ";";
        plain.insert(plain.end(), s.begin(), s.end());
    }
    std::mt19937 gen(2);
    for (auto method : {kMethodLZH, kMethodLH5}) {
        const Bytes coded = test::Compress(method, plain).bytes;
        const auto size = static_cast<std::int64_t>(plain.size());
        for (std::size_t cut = 0; cut < coded.size(); cut += 1 + coded.size() / 25)
            DecodeHostile(method, Bytes(coded.begin(), coded.begin() + cut), size);
        for (int i = 0; i < 30; ++i) {
            Bytes flipped = coded;
            flipped[gen() % flipped.size()] ^= static_cast<std::uint8_t>(1 << (gen() % 8));
            DecodeHostile(method, flipped, size);
        }
        // A wrong key garbles the stream the same way.
        DecodeHostile(method, test::Compress(method, plain, 99).bytes, size, 98);
    }
}

TEST(Hostile, AllOnesAndAllZeros) {
    for (auto method : kMethods) {
        DecodeHostile(method, Bytes(5000, 0xFF), 300000);
        DecodeHostile(method, Bytes(5000, 0x00), 300000);
        DecodeHostile(method, Bytes(5000, 0x94), 300000);
    }
}

}  // namespace
}  // namespace kf
