/*
 * Runs each built-in codec through TCompress and checks the lock flag, the checksum and whether
 * the data comes back as written. Make writes the fixture's data to a source file and compresses
 * it with a separate writer under a given key. Expand sets a key on compress_ and expands the
 * single entry into memory. Info reads the first listed entry. The tests also cover the fallback
 * to stored data, progress reports, how decode-table errors are reported, damaged data, and the
 * removal of a file written under a wrong key.
 */
#include <gtest/gtest.h>

#include "archive_bytes.h"
#include "kf/compress.h"
#include "temp_dir.h"

namespace kf {
namespace {

using test::ArchiveBytes;
using test::ByteSum;

constexpr std::int32_t kProgramKey = 517204938;

// 2000 lines that repeat 53 row numbers and runs of 12 spaces, repetitive enough that each codec
// must shrink them.
std::string Sample() {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "row " + std::to_string(i % 53) + ":" + std::string(12, ' ') + "\x94 value\n";
    }
    return text;
}

class CodedEntriesTest : public ::testing::Test {
  protected:
    // A fresh writer gets the key, so the key on compress_ is set only by Expand.
    void Make(std::uint8_t method, std::int32_t key) {
        test::WriteFileBytes(source_, data_);
        TCompress writer;
        writer.SetKey(key);
        writer.CompressFiles(archive_, {{source_, "data.txt", method}});
    }
    std::string Expand(std::int32_t key) {
        compress_.SetKey(key);
        TMemoryStream out;
        compress_.ExpandEntryToStream(archive_, out, "data.txt");
        return out.Text();
    }
    // at(0) throws if the archive lists no entries.
    const TCompressedFileInfo Info() {
        TEntryList list;
        compress_.ListArchive(archive_, list);
        return *list.at(0).info;
    }

    test::TempDir dir_;
    std::string source_ = dir_.file("data.txt");
    std::string archive_ = dir_.file("a.idx");
    std::string data_ = Sample();
    TCompress compress_;
};

TEST_F(CodedEntriesTest, EveryCodecRoundTripsWithItsLockAndChecksum) {
    for (std::uint8_t method : {kMethodRLE, kMethodLZH, kMethodLH5}) {
        for (std::int32_t key : {0, kProgramKey, -1}) {
            SCOPED_TRACE(std::to_string(method) + " key " + std::to_string(key));
            Make(method, key);
            TCompressedFileInfo info = Info();
            EXPECT_EQ(info.Method, method);
            // Requires every codec to make this sample smaller than its expanded size.
            EXPECT_LT(info.CompressedSize, info.ExpandedSize);
            EXPECT_EQ(info.Locked, key != 0);
            // The stored checksum is the byte sum plus the key, modulo 2^32. With key -1 it is the
            // sum minus 1.
            EXPECT_EQ(info.Checksum, ByteSum(data_) + static_cast<std::uint32_t>(key));
            EXPECT_EQ(Expand(key), data_);
            if (key == 0) continue;
            EXPECT_THROW(Expand(0), EInvalidKey);
            // Flipping the low bit of every byte gives another nonzero key, and it must be refused
            // like key 0.
            EXPECT_THROW(Expand(key ^ 0x01010101), EInvalidKey);
        }
    }
}

TEST_F(CodedEntriesTest, IncompressibleDataIsStored) {
    // Four bytes with no runs do not shrink. The entry falls back to stored, loses its lock, and
    // key 0 reads it.
    data_ = "\x94\x01\x94\x02";
    Make(kMethodRLE, kProgramKey);
    EXPECT_EQ(Info().Method, kMethodNON);
    EXPECT_FALSE(Info().Locked);
    EXPECT_EQ(Expand(0), data_);
    // Empty input still makes an entry, with an expanded size of 0.
    data_.clear();
    Make(kMethodLH5, 0);
    EXPECT_EQ(Info().ExpandedSize, 0);
    EXPECT_EQ(Expand(0), "");
}

TEST_F(CodedEntriesTest, ProgressIsReportedAndCanEndTheInput) {
    // Doubling six times gives 64 copies of the sample, so the compressed entry passes 3 * 8192
    // bytes.
    for (int i = 0; i < 6; ++i) data_ += data_;
    Make(kMethodRLE, 0);
    ASSERT_GT(Info().CompressedSize, 3 * 8192);
    std::vector<int> seen;
    // Reported percents must rise or stay level and end at 100.
    compress_.OnShowProgress = [&](int& percent) { seen.push_back(percent); };
    EXPECT_EQ(Expand(0), data_);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // Setting the percent to -1 ends the input early. The short output then fails the checksum
    // test.
    compress_.OnShowProgress = [&](int& percent) { percent = -1; };
    EXPECT_THROW(Expand(0), EBadChecksum);
}

// An LH5 block whose only code length fills half the code space.
const std::string kBadTable = std::string("\x00\x01\x09", 3) + std::string(8, '\0');

// An unlocked entry reports the decode-table error itself, with or without a key. Locks 1 and 2
// turn the same error into EInvalidKey.
TEST_F(CodedEntriesTest, BadDecodeTableIsAWrongKeyOnlyInALockedEntry) {
    struct Case {
        std::int32_t lock;
        std::int32_t key;
        bool wrongKey;
    };
    for (Case c : {Case{0, 0, false}, Case{0, 5, false}, Case{1, 5, true}, Case{2, 5, true}}) {
        // Lock 2 deciphers: encipher the bad table with key 5 so it arrives as it is.
        std::string data = kBadTable;
        if (c.lock == 2) data[0] ^= 5;
        // An expanded size of 100 gives the decoder output to produce. The checksum defaults to
        // the byte sum of the data.
        test::WriteFileBytes(archive_, ArchiveBytes("LH5")
                                           .Add({.name = "data.txt",
                                                 .data = data,
                                                 .method = kMethodLH5,
                                                 .lock = c.lock,
                                                 .expandedSize = 100})
                                           .Bytes());
        if (c.wrongKey) {
            EXPECT_THROW(Expand(c.key), EInvalidKey) << c.lock;
        } else {
            EXPECT_THROW(Expand(c.key), ELZHBadDecodeTable) << c.lock;
        }
    }
}

// Flips one bit in the middle of an unlocked LZH archive. Because no key is involved, the damage
// must show as a checksum error.
TEST_F(CodedEntriesTest, DamagedOpenEntryIsABadChecksum) {
    Make(kMethodLZH, 0);
    std::string bytes = test::ReadFileBytes(archive_);
    bytes[bytes.size() / 2] ^= 0x40;
    test::WriteFileBytes(archive_, bytes);
    EXPECT_THROW(Expand(0), EBadChecksum);
}

// Output written under the wrong key is not left behind, and the right key then writes the file.
TEST_F(CodedEntriesTest, ExpandFilesDeletesTheFileOfAWrongKey) {
    Make(kMethodLH5, kProgramKey);
    compress_.SetTargetPath(dir_.file("out"));
    compress_.SetMakeDirectories(true);
    compress_.SetKey(1234);
    EXPECT_THROW(compress_.ExpandFiles(archive_, nullptr), EInvalidKey);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out/data.txt")));
    compress_.SetKey(kProgramKey);
    compress_.ExpandFiles(archive_, nullptr);
    EXPECT_EQ(test::ReadFileBytes(dir_.file("out/data.txt")), data_);
}

}  // namespace
}  // namespace kf
