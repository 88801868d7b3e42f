#include <gtest/gtest.h>

#include <algorithm>

#include "codec_io.h"
#include "codec_test_support.h"
#include "kf/codec.h"

namespace kf {
namespace {

using test::Bytes;

// A memory stream that remembers the size of every read and write.
class RecordingStream : public TMemoryStream {
  public:
    using TMemoryStream::TMemoryStream;
    std::size_t Read(void* buffer, std::size_t count) override {
        reads.push_back(count);
        return TMemoryStream::Read(buffer, count);
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::vector<std::size_t> reads, writes;
};

TEST(ProgressPercent, SmallAndLargeTotals) {
    struct Case {
        std::int64_t done, total;
        int percent;
    };
    const Case cases[] = {
        {50, 200, 25},       {150000, 300000, 50}, {100000, 100000, 100},         {8192, 20000, 40},
        {99999, 100001, 99}, {1, 3, 33},           {2147483647, 2147483647, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec::ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(RunCodec, ReadsOnlyTheBudgetInShrinkingChunks) {
    Bytes data(20000, 'x');
    data.resize(30000, 'y');  // bytes past the entry must stay unread
    RecordingStream source(data);
    TMemoryStream dest;
    RunCodec({}, dest, source, 20000, 20000, kMethodRLE, CodecMode::Expand, false);
    EXPECT_EQ(source.reads, (std::vector<std::size_t>{8192, 8192, 3616}));
    EXPECT_EQ(source.Position(), 20000);
    EXPECT_EQ(dest.Bytes(), Bytes(20000, 'x'));
}

TEST(RunCodec, WritesInBlocksOfAtMost8192) {
    Bytes coded = {'a', 0x94, 0xFF};
    for (int i = 0; i < 100; ++i) coded.insert(coded.end(), {'a', 0x94, 0xFF});
    TMemoryStream source(coded);
    RecordingStream dest;
    std::uint32_t sum = RunCodec({}, dest, source, static_cast<std::int64_t>(coded.size()),
                                 101 * 255, kMethodRLE, CodecMode::Expand, false);
    EXPECT_EQ(dest.Bytes().size(), 101u * 255);
    EXPECT_EQ(sum, 101u * 255 * 'a');
    for (auto w : dest.writes) EXPECT_LE(w, 8192u);
    EXPECT_EQ(dest.writes.front(), 8192u);
}

TEST(RunCodec, SkipsWhatTheDecoderLeftUnread) {
    // The LH5 stream ends long before its budget; the next entry must start after the budget.
    Bytes coded = test::Compress(kMethodLH5, Bytes(5000, 'q')).bytes;
    std::size_t used = coded.size();
    coded.resize(used + 20000, 0xEE);
    coded.push_back('N');
    TMemoryStream source(coded), dest;
    RunCodec({}, dest, source, static_cast<std::int64_t>(used + 20000), 5000, kMethodLH5,
             CodecMode::Expand, false);
    EXPECT_EQ(dest.Bytes(), Bytes(5000, 'q'));
    std::uint8_t next = 0;
    ASSERT_EQ(source.Read(&next, 1), 1u);
    EXPECT_EQ(next, 'N');
}

TEST(RunCodec, UnknownMethodsRunNoCodec) {
    for (std::uint8_t method : {0, 3, 5, 255}) {
        TMemoryStream source(Bytes(100, 7)), dest;
        EXPECT_EQ(RunCodec({}, dest, source, 100, 100, method, CodecMode::Expand, false), 0u);
        EXPECT_EQ(source.Position(), 0);
        EXPECT_TRUE(dest.Bytes().empty());
    }
}

// Stored bytes are plain XOR k[i mod 4] with k0 the key's lowest byte; every run restarts at k0.
TEST(RunCodec, KeyCipherRestartsAtK0) {
    const std::int32_t key = 0x44332211;
    const Bytes plain = {'a', 'b', 'c', 'd', 'e', 'f'};  // RLE leaves these as they are
    Bytes stored = plain;
    const std::uint8_t k[] = {0x11, 0x22, 0x33, 0x44};
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] ^= k[i % 4];

    for (int entry = 0; entry < 2; ++entry) {
        auto coded = test::Compress(kMethodRLE, plain, key);
        EXPECT_EQ(coded.bytes, stored) << "entry " << entry;
        EXPECT_EQ(coded.bytes[4], 'e' ^ 0x11);  // the fifth byte uses k0 again
        EXPECT_EQ(coded.checksum, test::ByteSum(plain));
    }
    auto expanded = test::Expand(kMethodRLE, stored, 6, key, true);
    EXPECT_EQ(expanded.bytes, plain);
    EXPECT_EQ(expanded.checksum, test::ByteSum(plain));
}

TEST(RunCodec, DeciphersOnlyLockTwoWithAKey) {
    const Bytes stored = {'a' ^ 0xFF, 'b' ^ 0xFF};
    struct Case {
        std::int32_t key;
        bool lockIs2;
        Bytes expect;
    };
    const Case cases[] = {
        {-1, true, {'a', 'b'}},  // a negative key is a key; its bytes are all 0xFF
        {-1, false, stored},     // lock 1: stored as is
        {0, true, stored},       // no key, nothing to decipher with
    };
    for (const auto& c : cases) {
        auto out = test::Expand(kMethodRLE, stored, 2, c.key, c.lockIs2);
        EXPECT_EQ(out.bytes, c.expect) << c.key << " " << c.lockIs2;
        EXPECT_EQ(out.checksum, test::ByteSum(c.expect));
    }
}

TEST(RunCodec, EmptyEntryHasChecksumZero) {
    for (std::uint8_t method : {kMethodRLE, kMethodLZH, kMethodLH5}) {
        auto out = test::Expand(method, {}, 0, 1234, true);
        EXPECT_TRUE(out.bytes.empty());
        EXPECT_EQ(out.checksum, 0u);
    }
}

TEST(RunCodec, ProgressReportsAndCanStop) {
    Bytes data(20000, 'z');
    std::vector<int> seen;
    CodecSettings settings;
    settings.onShowProgress = [&](int& percent) { seen.push_back(percent); };
    {
        TMemoryStream source(data), dest;
        RunCodec(settings, dest, source, 20000, 20000, kMethodRLE, CodecMode::Expand, false);
        EXPECT_EQ(seen, (std::vector<int>{40, 81, 100}));
    }
    // -1 ends the input at the second chunk: only the first chunk is decoded.
    seen.clear();
    settings.onShowProgress = [&](int& percent) {
        seen.push_back(percent);
        if (seen.size() == 2) percent = -1;
    };
    TMemoryStream source(data), dest;
    std::uint32_t sum =
        RunCodec(settings, dest, source, 20000, 20000, kMethodRLE, CodecMode::Expand, false);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(dest.Bytes(), Bytes(8192, 'z'));
    EXPECT_EQ(sum, 8192u * 'z');
}

TEST(RunCodec, CompressingNeverGrowsTheData) {
    for (std::uint8_t method : {kMethodRLE, kMethodLZH, kMethodLH5}) {
        Bytes data = test::RandomBytes(30000, 5);
        data.push_back(0x94);
        EXPECT_THROW(test::Compress(method, data), EUnableToCompress) << int(method);
    }
    // Output exactly as long as the input is still allowed: 94 00 is two bytes for one.
    EXPECT_THROW(test::Compress(kMethodRLE, {0x94}), EUnableToCompress);
    EXPECT_EQ(test::Compress(kMethodRLE, {1, 2, 3}).bytes, (Bytes{1, 2, 3}));
    EXPECT_TRUE(test::Compress(kMethodLH5, {}).bytes.empty());
}

TEST(RunCodec, CompressedEntriesAreSummedAndEnciphered) {
    const Bytes data(5000, 'k');
    auto plain = test::Compress(kMethodLZH, data);
    auto locked = test::Compress(kMethodLZH, data, 517204938);
    EXPECT_EQ(plain.checksum, test::ByteSum(data));
    EXPECT_EQ(locked.checksum, plain.checksum);
    ASSERT_EQ(plain.bytes.size(), locked.bytes.size());
    EXPECT_NE(plain.bytes, locked.bytes);
    EXPECT_EQ(test::Expand(kMethodLZH, locked.bytes, 5000, 517204938, true).bytes, data);
}

}  // namespace
}  // namespace kf
