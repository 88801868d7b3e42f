// Where a coded stream ends: every complete stream expands, whatever its size, and a decoder
// that runs out of data stops instead of making up the rest of a claimed size.
#include <gtest/gtest.h>

#include <string>

#include "bit_io.h"
#include "codec_test_support.h"

namespace kf {
namespace {

using test::Bytes;

constexpr std::int64_t kLargestSize = 2147483647;

const std::uint8_t kMethods[] = {kMethodRLE, kMethodLZH, kMethodLH5};
const std::uint8_t kLzMethods[] = {kMethodLZH, kMethodLH5};

std::string MethodName(std::uint8_t method) {
    return method == kMethodRLE ? "RLE" : method == kMethodLZH ? "LZH" : "LH5";
}

Bytes Text(std::size_t size) {
    Bytes b;
    for (int i = 0; b.size() < size; ++i) {
        std::string line = "account " + std::to_string(i * 7919 % 613) + " at service\r\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(size);
    return b;
}

struct Kind {
    const char* name;
    Bytes (*make)(std::size_t);
};

const Kind kKinds[] = {
    {"random", [](std::size_t n) { return test::RandomBytes(n, static_cast<unsigned>(n)); }},
    {"text", Text},
    {"zeros", [](std::size_t n) { return Bytes(n, 0); }},
};

void ExpectRoundTrip(std::uint8_t method, const Bytes& data, std::int32_t key) {
    const Bytes coded = test::EncodeWithoutBudget(method, data, key);
    const auto out =
        test::Expand(method, coded, static_cast<std::int64_t>(data.size()), key, key != 0);
    ASSERT_EQ(out.bytes.size(), data.size());
    EXPECT_TRUE(out.bytes == data);
    EXPECT_EQ(out.checksum, test::ByteSum(data));
}

// Sizes at the edges of the windows (4096, 8192), of the longest matches (60, 256), of the
// driver's 8192-byte buffers, of the decoders' history (twice the window) and of 16-bit
// counts, and one large one.
TEST(StreamEnd, EveryMethodExpandsItsStreamsAtBoundarySizes) {
    const std::size_t sizes[] = {0,    1,     2,     3,     59,    60,    61,    255,
                                 256,  257,   4095,  4096,  4097,  8191,  8192,  8193,
                                 8448, 16383, 16384, 16385, 16640, 65535, 65536, 65537};
    for (auto method : kMethods) {
        for (const Kind& kind : kKinds) {
            for (std::size_t size : sizes) {
                for (std::int32_t key : {0, -7}) {
                    SCOPED_TRACE(MethodName(method) + " " + kind.name + " " + std::to_string(size) +
                                 " key " + std::to_string(key));
                    ExpectRoundTrip(method, kind.make(size), key);
                }
            }
        }
        SCOPED_TRACE(MethodName(method) + " large");
        ExpectRoundTrip(method, Text((1 << 20) + 1), 517204938);
    }
}

// LH5 sends a block when its symbol buffer fills: literals of random data cross that point
// somewhere in this range, so one of these sizes ends exactly on a block's last symbol.
TEST(StreamEnd, Lh5ExpandsStreamsEndingAroundABlockEnd) {
    for (std::size_t size = 14480; size <= 14620; ++size) {
        SCOPED_TRACE(size);
        ExpectRoundTrip(kMethodLH5, test::RandomBytes(size, 5), 0);
    }
}

// One LH5 block of a single literal 0, all codes of 0 bits: the 16-bit symbol count 1 and 36
// zero bits of tables. The stream may lose trailing zero bits up to the padding allowance.
TEST(StreamEnd, Lh5TakesAtMostSixteenPaddingBits) {
    const Bytes whole = {0x00, 0x01, 0, 0, 0, 0, 0};  // 52 bits and 4 of padding
    for (std::size_t kept = 2; kept <= whole.size(); ++kept) {
        SCOPED_TRACE(kept);
        const Bytes coded(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept));
        const std::int64_t missing = 52 - 8 * static_cast<std::int64_t>(kept);
        if (missing > codec::BitReader::kPaddingBits) {
            EXPECT_THROW(test::Expand(kMethodLH5, coded, 1), EEntryDataEnded);
        } else {
            EXPECT_EQ(test::Expand(kMethodLH5, coded, 1).bytes, Bytes{0});
        }
    }
}

// A stream cut anywhere, or whole, under an entry that claims 2 GB: the decoder stops soon
// after the data ends, having made the stream's bytes and little else.
TEST(StreamEnd, CutStreamsStopSoonAfterTheirEnd) {
    const Bytes data = Text(40000);
    for (auto method : kLzMethods) {
        const Bytes coded = test::Compress(method, data).bytes;
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 0; cut + 3 < coded.size(); cut += 1 + cut / 4) cuts.push_back(cut);
        for (std::size_t back = 3; back > 0; --back) cuts.push_back(coded.size() - back);
        cuts.push_back(coded.size());
        for (std::size_t cut : cuts) {
            SCOPED_TRACE(MethodName(method) + " cut to " + std::to_string(cut));
            TMemoryStream source(
                Bytes(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(cut)));
            TMemoryStream dest;
            try {
                RunCodec({}, dest, source, static_cast<std::int64_t>(cut), kLargestSize, method,
                         CodecMode::Expand, false);
                ADD_FAILURE() << "expanded a cut stream to 2 GB";
            } catch (const EEntryDataEnded&) {
            } catch (const ELZHBadDecodeTable&) {
                EXPECT_EQ(method, kMethodLH5);
            }
            // Up to the data, plus what the allowance and a block's tables can make.
            EXPECT_LE(dest.Size(), static_cast<std::int64_t>(data.size()) + 65536);
        }
    }
}

// Bytes of no stream at all, and no bytes, claiming 2 GB.
TEST(StreamEnd, JunkClaimingTwoGigabytesStops) {
    const Bytes junk[] = {{},
                          Bytes(8, 0),
                          Bytes(8, 0xFF),
                          test::RandomBytes(8, 3),
                          test::RandomBytes(100, 4),
                          Bytes(500, 0)};
    for (auto method : kLzMethods) {
        for (const Bytes& coded : junk) {
            SCOPED_TRACE(MethodName(method) + " " + std::to_string(coded.size()) + " bytes");
            TMemoryStream source(coded), dest;
            try {
                RunCodec({}, dest, source, static_cast<std::int64_t>(coded.size()), kLargestSize,
                         method, CodecMode::Expand, false);
                ADD_FAILURE() << "expanded to 2 GB";
            } catch (const EEntryDataEnded&) {
            } catch (const ELZHBadDecodeTable&) {
                EXPECT_EQ(method, kMethodLH5);
            }
            // Zeros are LH5 blocks of 65536 literals of 0 bits, 52 bits each: 77 of them here.
            EXPECT_LE(dest.Size(), std::int64_t{80} << 16);
        }
    }
}

}  // namespace
}  // namespace kf
