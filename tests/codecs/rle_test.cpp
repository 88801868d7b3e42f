#include <gtest/gtest.h>

#include "codec_test_support.h"

namespace kf {
namespace {

using test::Bytes;

Bytes Repeat(std::uint8_t b, std::size_t n) {
    return Bytes(n, b);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes RleEncode(const Bytes& data) {
    return test::EncodeWithoutBudget(kMethodRLE, data);
}

TEST(Rle, CodedForms) {
    struct Case {
        const char* name;
        Bytes plain, coded;
    };
    const Case cases[] = {
        {"run of five", Repeat(0x41, 5), {0x41, 0x94, 0x05}},
        {"run of two", {0x41, 0x41}, {0x41, 0x41}},
        {"run of three", Repeat(7, 3), {7, 0x94, 3}},
        {"escape byte", {0x94}, {0x94, 0x00}},
        {"escape bytes never run", Repeat(0x94, 3), {0x94, 0, 0x94, 0, 0x94, 0}},
        {"300 zeros at the start", Repeat(0, 300), {0, 0x94, 0xFF, 0, 0x94, 0x2D}},
        {"run capped at 255", Repeat('r', 255), {'r', 0x94, 0xFF}},
        {"256 is a run and a literal", Repeat('r', 256), {'r', 0x94, 0xFF, 'r'}},
        {"run then escape", Concat({Repeat('a', 4), {0x94}}), {'a', 0x94, 4, 0x94, 0}},
        {"escape then same byte", {0x94, 0x94, 'x'}, {0x94, 0, 0x94, 0, 'x'}},
        {"mixed", {1, 2, 2, 3, 3, 3}, {1, 2, 2, 3, 0x94, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RleEncode(c.plain), c.coded) << c.name;
        auto out = test::Expand(kMethodRLE, c.coded, static_cast<std::int64_t>(c.plain.size()));
        EXPECT_EQ(out.bytes, c.plain) << c.name;
        EXPECT_EQ(out.checksum, test::ByteSum(c.plain)) << c.name;
    }
}

TEST(Rle, DecoderEdgeCases) {
    struct Case {
        const char* name;
        Bytes coded, plain;
    };
    const Case cases[] = {
        {"run before any byte repeats 0", {0x94, 0x05}, Repeat(0, 4)},
        {"after an escape pair last is 0x94",
         {0x41, 0x94, 0x05, 0x94, 0x03},
         Concat({Repeat(0x41, 5), Repeat(0x94, 2)})},
        {"lone escape at the end", {'a', 0x94}, {'a', 0x94}},
        {"count 1 adds nothing", {'a', 0x94, 0x01}, {'a'}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::Expand(kMethodRLE, c.coded, 1000).bytes, c.plain) << c.name;
}

TEST(Rle, StopsAtTheExpandedSize) {
    EXPECT_EQ(test::Expand(kMethodRLE, {'a', 0x94, 0xFF, 'b'}, 10).bytes, Repeat('a', 10));
    EXPECT_TRUE(test::Expand(kMethodRLE, {'a', 'b'}, 0).bytes.empty());
}

}  // namespace
}  // namespace kf
