// The LH5 encoder's streams, bit for bit, against a coder written plainly from the format's
// rules (tests/support): the match it picks, the byte of laziness and where blocks end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "codec_test_support.h"
#include "plain_lh5_coder.h"

namespace kf {
namespace {

using test::Bytes;

Bytes ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::filesystem::path(KF_SOURCE_DIR) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes drawn from the first `letters` letters of the alphabet.
Bytes Letters(std::size_t size, int letters, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(size);
    for (auto& c : b) c = static_cast<std::uint8_t>('a' + gen() % static_cast<unsigned>(letters));
    return b;
}

// Random bytes of one period, repeated up to `size`.
Bytes Periodic(std::size_t period, std::size_t size) {
    const Bytes unit = test::RandomBytes(period, static_cast<unsigned>(period));
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = unit[i % period];
    return b;
}

Bytes Text(std::size_t size) {
    Bytes b;
    for (int i = 0; b.size() < size; ++i) {
        const std::string line = "<input name=\"user\" value=\"account" +
                                 std::to_string(i * 7919 % 1009) + "\"> at service " +
                                 std::to_string(i % 17) + "\r\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(size);
    return b;
}

// Text, zero runs and noise in turn.
Bytes Mixed(std::size_t size) {
    std::mt19937 gen(11);
    Bytes b;
    while (b.size() < size) {
        Bytes part = gen() % 3 == 0   ? Bytes(gen() % 3000, 0)
                     : gen() % 2 == 0 ? test::RandomBytes(gen() % 2000, gen())
                                      : Text(gen() % 6000);
        b.insert(b.end(), part.begin(), part.end());
    }
    b.resize(size);
    return b;
}

Bytes Concatenated(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

struct Input {
    std::string name;
    Bytes data;
};

std::vector<Input> Inputs() {
    Bytes everyByte(256);
    for (int i = 0; i < 256; ++i) everyByte[i] = static_cast<std::uint8_t>(i);
    Bytes everyByte40;
    for (int i = 0; i < 40; ++i)
        everyByte40.insert(everyByte40.end(), everyByte.begin(), everyByte.end());
    std::vector<Input> inputs = {
        {"empty", {}},
        {"one byte", {'k'}},
        {"two bytes", test::ToBytes("ab")},
        {"three equal bytes", test::ToBytes("aaa")},
        {"four equal bytes", test::ToBytes("aaaa")},
        {"a repeat", test::ToBytes("abcabc")},
        // The 4-byte match at the second "abcd" waits for the 5-byte one a byte later.
        {"longer match one byte on", test::ToBytes("xabcdyybcdefzzabcdefg")},
        // Equal lengths a byte apart: the first is sent.
        {"equal match one byte on", test::ToBytes("abcd-bcde-abcde")},
        {"nearest of equal matches", test::ToBytes("abcx abcy abcz abcw abc")},
        {"every byte once", everyByte},
        {"every byte 40 times", everyByte40},
        {"300 zeros", Bytes(300, 0)},
        {"65537 zeros", Bytes(65537, 0)},
        {"random 1000", test::RandomBytes(1000, 1)},
        {"random 8500", test::RandomBytes(8500, 2)},
        {"random 40000", test::RandomBytes(40000, 3)},
        {"random 30000, its blocks sent at a fill of 16360", test::RandomBytes(30000, 7)},
        {"text 60000", Text(60000)},
        {"mixed 90000", Mixed(90000)},
        // Each three letters begin about a thousand of the window's positions: the search
        // stops at its bound of candidates.
        {"two letters", Letters(12000, 2, 4)},
        {"four letters", Letters(30000, 4, 5)},
        {"twenty letters", Letters(30000, 20, 6)},
        {"text, noise, text", Concatenated({Text(5000), test::RandomBytes(9000, 7), Text(5000)})},
        {"help file", ReadSourceFile("data/help/help.hlp")},
        {"decoder source", ReadSourceFile("archive/codecs/src/lh5_decode.cpp")},
        {"script set", Concatenated({ReadSourceFile("data/scriptset/signup.tpl"),
                                     ReadSourceFile("data/scriptset/demo.sub"),
                                     ReadSourceFile("data/scriptset/github.sub"),
                                     ReadSourceFile("data/scriptset/hotmail.sub"),
                                     ReadSourceFile("data/scriptset/yahoo.sub"),
                                     ReadSourceFile("data/scriptset/kfconnect.css"),
                                     ReadSourceFile("data/scriptset/kfconnect.svg")})},
    };
    // Matches at the edges of the window and of the longest match.
    for (std::size_t period : {1, 2, 3, 7, 255, 256, 257, 258, 8191, 8192, 8193})
        inputs.push_back({"period " + std::to_string(period), Periodic(period, 20000)});
    // Literals fill a block at 14544: streams ending just before, on and after its end.
    for (std::size_t size : {14543, 14544, 14545, 14552, 14553})
        inputs.push_back({"random " + std::to_string(size), test::RandomBytes(size, 8)});
    return inputs;
}

TEST(Lh5Encoder, StreamsAreThoseOfThePlainCoder) {
    for (const Input& input : Inputs()) {
        SCOPED_TRACE(input.name + ", " + std::to_string(input.data.size()) + " bytes");
        const Bytes plain = test::PlainLh5Coder::Encode(input.data);
        const Bytes coded = test::EncodeWithoutBudget(kMethodLH5, input.data);
        EXPECT_TRUE(coded == plain) << "sizes " << coded.size() << " and " << plain.size();
        const auto size = static_cast<std::int64_t>(input.data.size());
        EXPECT_TRUE(test::Expand(kMethodLH5, plain, size).bytes == input.data);
    }
}

}  // namespace
}  // namespace kf
