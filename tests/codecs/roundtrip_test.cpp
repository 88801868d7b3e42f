#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec_test_support.h"

namespace kf {
namespace {

using test::Bytes;

Bytes RepeatedText(std::size_t size) {
    const std::string line =
        "Keyfarer keeps the accounts; the archive keeps the scripts and the page template.\n";
    Bytes b;
    for (int i = 0; b.size() < size; ++i) {
        std::string s = line;
        if (i % 13 == 0) s += std::to_string(i) + "\n";
        b.insert(b.end(), s.begin(), s.end());
    }
    b.resize(size);
    return b;
}

// Words, zero runs, noise and counters, so every codec's paths get used.
Bytes Mixed(std::size_t size) {
    const char* words[] = {"user",     "password", "service", "login",   "<form>",
                           "</input>", "value=\"", "http://", "account", " ",
                           "\n",       "\t",       "0x94"};
    std::mt19937 gen(42);
    Bytes b;
    while (b.size() < size) {
        switch (gen() % 4) {
            case 0:
                for (int i = 0; i < 2000; ++i) {
                    std::string w = words[gen() % std::size(words)];
                    b.insert(b.end(), w.begin(), w.end());
                }
                break;
            case 1:
                b.insert(b.end(), 1000 + gen() % 30000, 0);
                break;
            case 2: {
                Bytes noise = test::RandomBytes(gen() % 5000, gen());
                b.insert(b.end(), noise.begin(), noise.end());
                break;
            }
            default:
                for (std::uint32_t i = 0, n = gen() % 4000; i < n; ++i)
                    for (int k = 0; k < 4; ++k)
                        b.push_back(static_cast<std::uint8_t>(i >> (8 * k)));
        }
    }
    b.resize(size);
    return b;
}

struct DataSet {
    std::string name;
    Bytes data;
    bool shrinks;  // false: must be encoded past the driver's budget
};

const std::vector<DataSet>& DataSets() {
    static const std::vector<DataSet> sets = {
        {"empty", {}, true},
        {"one byte", {'k'}, false},
        {"100 kB of zeros", Bytes(100000, 0), true},
        {"random", test::RandomBytes(70000, 7), false},
        {"long repeats", RepeatedText(300000), true},
        {"1.2 MB mixed", Mixed(1200000), true},
    };
    return sets;
}

class RoundTrip : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(RoundTrip, WithAndWithoutKey) {
    const std::uint8_t method = GetParam();
    for (const auto& set : DataSets()) {
        for (std::int32_t key : {0, 517204938}) {
            SCOPED_TRACE(set.name + (key ? " with key" : " without key"));
            const std::uint32_t sum = test::ByteSum(set.data);
            Bytes coded;
            if (set.shrinks && !set.data.empty() && method != kMethodRLE) {
                auto c = test::Compress(method, set.data, key);
                EXPECT_EQ(c.checksum, sum);
                EXPECT_LT(c.bytes.size(), set.data.size());
                coded = c.bytes;
            } else {
                coded = test::EncodeWithoutBudget(method, set.data, key);
            }
            auto out = test::Expand(method, coded, static_cast<std::int64_t>(set.data.size()), key,
                                    key != 0);
            EXPECT_EQ(out.checksum, sum);
            ASSERT_EQ(out.bytes.size(), set.data.size());
            EXPECT_TRUE(out.bytes == set.data);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RoundTrip, ::testing::Values(kMethodRLE, kMethodLZH, kMethodLH5),
                         [](const auto& info) {
                             switch (info.param) {
                                 case kMethodRLE:
                                     return std::string("RLE");
                                 case kMethodLZH:
                                     return std::string("LZH");
                                 default:
                                     return std::string("LH5");
                             }
                         });

TEST(RoundTrip, RleThroughTheDriverWhenItShrinks) {
    const Bytes data = Mixed(300000);
    auto c = test::Compress(kMethodRLE, data, -7);
    EXPECT_LT(c.bytes.size(), data.size());
    auto out = test::Expand(kMethodRLE, c.bytes, static_cast<std::int64_t>(data.size()), -7, true);
    EXPECT_TRUE(out.bytes == data);
    EXPECT_EQ(out.checksum, c.checksum);
}

}  // namespace
}  // namespace kf
