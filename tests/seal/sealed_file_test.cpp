#include "kf/sealed_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "kf/seal_errors.h"
#include "seal_test_support.h"

namespace kf::test {
namespace {

const std::string kTable = "a table's bytes, scrambled or not: \x01\x1a\xff end";

class SealedFileTest : public ::testing::Test {
  protected:
    TSealKey key{"correct horse", TSalt{1, 2, 3}, kQuickKdf};
    std::string sealed = AsString(SealList(AsBytes(kTable), key));
};

TEST_F(SealedFileTest, OpensToTheExactBytesWithTheRightPassword) {
    EXPECT_TRUE(LooksSealed(AsBytes(sealed)));
    const TSealHeader header = CheckSealedList(AsBytes(sealed), "data.seal");
    EXPECT_EQ(header.plainLength, kTable.size());
    EXPECT_EQ(header.kdf, kQuickKdf);
    EXPECT_EQ(header.salt, key.Salt());
    EXPECT_EQ(sealed.size(), SealedSize(kTable.size()));
    const TSealKey again("correct horse", header.salt, header.kdf);
    EXPECT_EQ(UnsealList(AsBytes(sealed), again).text(), kTable);
    EXPECT_EQ(sealed.find("scrambled"), std::string::npos);
}

TEST_F(SealedFileTest, EverySealDrawsAFreshNonce) {
    const std::string second = AsString(SealList(AsBytes(kTable), key));
    EXPECT_NE(second.substr(40, 24), sealed.substr(40, 24));
    EXPECT_NE(second.substr(kSealHeaderSize), sealed.substr(kSealHeaderSize));
    EXPECT_EQ(second.substr(0, 40), sealed.substr(0, 40));
}

TEST_F(SealedFileTest, AWrongPasswordIsToldApartFromDamage) {
    const TSealKey wrong("correct horsE", key.Salt(), kQuickKdf);
    EXPECT_THROW(UnsealList(AsBytes(sealed), wrong), EWrongAccessPassword);
    // A header changed and summed again is not taken either: the header is authenticated.
    std::string changedNonce = sealed;
    changedNonce[45] ^= 1;
    Resum(changedNonce);
    CheckSealedList(AsBytes(changedNonce), "data.seal");
    EXPECT_THROW(UnsealList(AsBytes(changedNonce), key), EWrongAccessPassword);
}

TEST_F(SealedFileTest, EmptyTableSealsToo) {
    const std::string empty = AsString(SealList({}, key));
    CheckSealedList(AsBytes(empty), "data.seal");
    EXPECT_EQ(UnsealList(AsBytes(empty), key).size(), 0u);
}

// What is wrong with a file, and the message that says so.
struct Damage {
    const char* name;
    std::function<void(std::string&)> make;
    const char* message;
};

class DamagedFileTest : public SealedFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, GetsItsOwnMessageNamingTheFile) {
    std::string file = sealed;
    GetParam().make(file);
    try {
        CheckSealedList(AsBytes(file), "/home/jo/Keyfarer/data.seal");
        FAIL() << "taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), std::string("/home/jo/Keyfarer/data.seal") + GetParam().message);
    }
}

const std::string kCutShort = " is damaged: it is cut short.";
const std::string kBadSum = " is damaged: its checksum does not match its contents.";

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(
        Damage{"Empty", [](std::string& f) { f.clear(); }, " is not a sealed account list."},
        Damage{"InsideTheMagic", [](std::string& f) { f.resize(5); }, kCutShort.c_str()},
        Damage{"InsideTheHeader", [](std::string& f) { f.resize(40); }, kCutShort.c_str()},
        Damage{"LastByteGone", [](std::string& f) { f.pop_back(); }, kCutShort.c_str()},
        Damage{"AByteMore", [](std::string& f) { f.push_back(0); },
               " is damaged: it is longer than its header says."},
        Damage{"OtherMagic", [](std::string& f) { f[2] = 'X'; }, " is not a sealed account list."},
        Damage{"AdbfTable", [](std::string& f) { f = std::string("\x03|\x03\x0f", 4) + f; },
               " is not a sealed account list."},
        Damage{"LaterVersion",
               [](std::string& f) {
                   f[8] = 2;
                   Resum(f);
               },
               " was sealed by a later version of Keyfarer (format 2), which this one cannot "
               "read."},
        Damage{"BitInTheSalt", [](std::string& f) { f[30] ^= 0x10; }, kBadSum.c_str()},
        Damage{"BitInTheCiphertext", [](std::string& f) { f[80] ^= 1; }, kBadSum.c_str()},
        Damage{"BitInTheTag", [](std::string& f) { f[f.size() - kSealChecksumSize - 1] ^= 0x80; },
               kBadSum.c_str()},
        Damage{"BitInTheChecksum", [](std::string& f) { f.back() ^= 4; }, kBadSum.c_str()},
        Damage{"HugeClaimedLength",
               [](std::string& f) {
                   for (int i = 64; i < 71; ++i) f[i] = 0;
                   f[71] = 0x40;
                   Resum(f);
               },
               " is damaged: its header claims 4611686018427387904 bytes of accounts."},
        Damage{"MemoryAboveTheCap",
               [](std::string& f) {
                   PutU32(f, 12, 1024 * 1024 + 1);
                   Resum(f);
               },
               " asks for a key derivation of 1048577 KiB and 1 passes, outside what this "
               "program derives."},
        Damage{"PassesAboveTheCap",
               [](std::string& f) {
                   PutU32(f, 16, 65);
                   Resum(f);
               },
               " asks for a key derivation of 8 KiB and 65 passes, outside what this program "
               "derives."},
        Damage{"NoPasses",
               [](std::string& f) {
                   PutU32(f, 16, 0);
                   Resum(f);
               },
               " asks for a key derivation of 8 KiB and 0 passes, outside what this program "
               "derives."},
        Damage{"TwoLanes",
               [](std::string& f) {
                   PutU32(f, 20, 2);
                   Resum(f);
               },
               " asks for a key derivation of 8 KiB and 1 passes, outside what this program "
               "derives."},
        Damage{"OtherDerivation",
               [](std::string& f) {
                   f[10] = 2;
                   Resum(f);
               },
               " asks for a key derivation of 8 KiB and 1 passes, outside what this program "
               "derives."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kf::test
