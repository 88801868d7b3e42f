/*
 * Expands single entries with ExpandEntryToStream from archives laid out by ArchiveBytes. Because
 * the fixture installs ExpandCustom as OnExpand, CUS entries copy their bytes and report the byte
 * sum as the checksum. The tests cover case-blind name matching, writing at the stream's current
 * position, the archive total bounding the read, short files, the checksum and key rules for
 * stored and custom entries, unknown methods and data cut short.
 */
#include <gtest/gtest.h>

#include "archive_bytes.h"
#include "kf/compress.h"
#include "temp_dir.h"

namespace kf {
namespace {

using test::ArchiveBytes;
using test::ByteSum;
using test::RawEntry;

// A custom method that stores the data as it is, for entries that need a checksum test.
void ExpandCustom(TStream& dest, TStream& source, std::int32_t sourceSize, std::int32_t,
                  const std::string&, std::uint32_t& checksum) {
    // Reads at most sourceSize bytes and keeps only what arrived, so short data gives a smaller
    // sum.
    std::string data(static_cast<std::size_t>(sourceSize), '\0');
    data.resize(source.Read(data.data(), data.size()));
    dest.WriteAll(data.data(), data.size());
    checksum = ByteSum(data);
}

class ExpandEntryTest : public ::testing::Test {
  protected:
    ExpandEntryTest() { compress_.OnExpand = ExpandCustom; }

    // Overwrites a.idx on every call, so each expansion sees only the bytes given.
    std::string Expand(const std::string& bytes, const std::string& name) {
        std::string path = dir_.file("a.idx");
        test::WriteFileBytes(path, bytes);
        TMemoryStream out;
        compress_.ExpandEntryToStream(path, out, name);
        return out.Text();
    }

    test::TempDir dir_;
    TCompress compress_;
};

TEST_F(ExpandEntryTest, NamesMatchWithoutRegardToCaseAndDuplicatesFollowEachOther) {
    std::string bytes = ArchiveBytes()
                            .Add({.name = "Readme.TXT", .data = "first"})
                            .Add({.name = "other", .data = "no"})
                            .Add({.name = "README.txt", .data = "+second"})
                            .Bytes();
    // Both entries match in any case and are appended in archive order: "first" then "+second".
    EXPECT_EQ(Expand(bytes, "readme.txt"), "first+second");
    // A name that only begins the same matches nothing.
    EXPECT_EQ(Expand(bytes, "readme"), "");
}

TEST_F(ExpandEntryTest, ExpandsAtTheStreamsPositionWithoutRewinding) {
    std::string path = dir_.file("a.idx");
    test::WriteFileBytes(path, ArchiveBytes().Add({.name = "a", .data = "XY"}).Bytes());
    TMemoryStream out;
    out.WriteAll("0123", 4);
    out.SetPosition(1);
    compress_.ExpandEntryToStream(path, out, "a");
    // Writing starts at position 1 and overwrites "12", which leaves "0XY3" and position 1 + 2 =
    // 3.
    EXPECT_EQ(out.Text(), "0XY3");
    EXPECT_EQ(out.Position(), 3);
}

TEST_F(ExpandEntryTest, ArchiveTotalSizeBoundsExpansion) {
    RawEntry a{.name = "a", .data = "aaaa"};
    RawEntry b{.name = "b", .data = "bb"};
    // A total of 0 stops before any entry's data is written.
    EXPECT_EQ(Expand(ArchiveBytes("NON", 0).Add(a).Add(b).Bytes(), "a"), "");
    // The first entry already reaches the total, so the second is never read.
    EXPECT_EQ(Expand(ArchiveBytes("NON", 4).Add(a).Add(b).Bytes(), "b"), "");
    // With a total of 5, the four bytes of a leave room, so b is read.
    EXPECT_EQ(Expand(ArchiveBytes("NON", 5).Add(a).Add(b).Bytes(), "b"), "bb");
}

TEST_F(ExpandEntryTest, SmallFilesExpandNothingOrFailOnTheirHeader) {
    EXPECT_EQ(Expand("", "a"), "");
    // 20 bytes cannot hold the 21-byte header, so nothing is expanded and nothing is thrown.
    EXPECT_EQ(Expand(std::string(20, 'x'), "a"), "");
    // 30 bytes are enough to read a header, and this one is rejected.
    EXPECT_THROW(Expand(std::string(30, 'x'), "a"), EInvalidHeader);
}

TEST_F(ExpandEntryTest, StoredEntriesSkipTheChecksumAndKeyTests) {
    RawEntry wrong{.name = "a", .data = "stored", .checksum = 12345u};
    // Method 0 returns the data despite a wrong checksum or a lock without a key.
    EXPECT_EQ(Expand(ArchiveBytes().Add(wrong).Bytes(), "a"), "stored");
    RawEntry locked{.name = "a", .data = "stored", .checksum = 1u, .lock = 2};
    EXPECT_EQ(Expand(ArchiveBytes().Add(locked).Bytes(), "a"), "stored");
}

TEST_F(ExpandEntryTest, ChecksumAndKeyRules) {
    const std::string data = "custom data";
    const std::uint32_t sum = ByteSum(data);
    struct Case {
        const char* what;
        std::int32_t lock;
        std::uint32_t stored;
        std::int32_t key;
        enum { Good, BadChecksum, InvalidKey } outcome;
    };
    // The cases show the rules. Unlocked entries must store the plain sum whatever the key. Locked
    // entries need a nonzero key and accept either sum + key or the plain sum. Sums wrap modulo
    // 2^32, so a key of -5 stores sum - 5.
    const Case cases[] = {
        {"open, right sum", 0, sum, 0, Case::Good},
        {"open, right sum, key set", 0, sum, 77, Case::Good},
        {"open, wrong sum", 0, sum + 1, 0, Case::BadChecksum},
        {"open, sum plus key", 0, sum + 77, 77, Case::BadChecksum},
        {"locked, no key", 1, sum + 77, 0, Case::InvalidKey},
        {"locked, right key", 1, sum + 77, 77, Case::Good},
        {"locked, plain sum", 1, sum, 77, Case::Good},
        {"locked, wrong key", 1, sum + 77, 78, Case::InvalidKey},
        {"locked, negative key", 2, sum - 5, -5, Case::Good},
        {"locked, sum wraps", 1, sum + 0x80000000u, static_cast<std::int32_t>(0x80000000u),
         Case::Good},
    };
    for (const Case& c : cases) {
        // The key stays on compress_ until the next case sets another.
        compress_.SetKey(c.key);
        std::string bytes = ArchiveBytes("CUS")
                                .Add({.name = "e",
                                      .data = data,
                                      .method = kMethodCUS,
                                      .checksum = c.stored,
                                      .lock = c.lock})
                                .Bytes();
        switch (c.outcome) {
            case Case::Good:
                EXPECT_EQ(Expand(bytes, "e"), data) << c.what;
                break;
            case Case::BadChecksum:
                EXPECT_THROW(Expand(bytes, "e"), EBadChecksum) << c.what;
                break;
            case Case::InvalidKey:
                EXPECT_THROW(Expand(bytes, "e"), EInvalidKey) << c.what;
                break;
        }
    }
}

TEST_F(ExpandEntryTest, LockedEntryWithoutKeyFailsBeforeReadingData) {
    bool called = false;
    // Records any call at all, so the test can show that OnExpand is never reached.
    compress_.OnExpand = [&](auto&&...) { called = true; };
    std::string bytes =
        ArchiveBytes().Add({.name = "e", .data = "x", .method = 7, .lock = 1}).Bytes();
    // A locked entry with an unknown method fails on the key alone.
    EXPECT_THROW(Expand(bytes, "e"), EInvalidKey);
    bytes = ArchiveBytes().Add({.name = "e", .data = "x", .method = kMethodCUS, .lock = 1}).Bytes();
    EXPECT_THROW(Expand(bytes, "e"), EInvalidKey);
    EXPECT_FALSE(called);
}

TEST_F(ExpandEntryTest, CustomEntriesGetTheArchivesIdAndSizes) {
    std::string id;
    std::int32_t sizes[2] = {};
    // Lets OnExpand handle entries whose archive id is not CUS.
    compress_.OnRecognize = [](const std::string&, bool& recognized) { recognized = true; };
    compress_.OnExpand = [&](TStream& dest, TStream& source, std::int32_t sourceSize,
                             std::int32_t destSize, const std::string& compressId,
                             std::uint32_t& checksum) {
        id = compressId;
        sizes[0] = sourceSize;
        sizes[1] = destSize;
        ExpandCustom(dest, source, sourceSize, destSize, compressId, checksum);
    };
    std::string bytes =
        ArchiveBytes("Xyz")
            .Add({.name = "e", .data = "abc", .method = kMethodCUS, .expandedSize = 40})
            .Add({.name = "e", .data = "def", .method = kMethodCUS})
            .Bytes();
    // Both entries are expanded, and the recorded values come from the second.
    EXPECT_EQ(Expand(bytes, "e"), "abcdef");
    // The callback gets the id from the archive header, not a fixed one.
    EXPECT_EQ(id, "Xyz");
    EXPECT_EQ(sizes[0], 3);
    // Both sizes are 3 for the second entry. The claimed 40 belongs to the first.
    EXPECT_EQ(sizes[1], 3);
}

TEST_F(ExpandEntryTest, UnknownMethodsExpandNothingAndTheNextEntryIsStillFound) {
    std::string bytes = ArchiveBytes()
                            .Add({.name = "e", .data = "junk", .method = 200, .checksum = 0u})
                            .Add({.name = "e", .data = "next"})
                            .Bytes();
    // An unknown method writes nothing, so only a stored checksum of 0 passes and the search goes
    // on to the next entry.
    EXPECT_EQ(Expand(bytes, "e"), "next");
    bytes = ArchiveBytes().Add({.name = "e", .data = "junk", .method = 5}).Bytes();
    // Here the checksum defaults to the byte sum of "junk". Expanding nothing cannot match it.
    EXPECT_THROW(Expand(bytes, "e"), EBadChecksum);
}

TEST_F(ExpandEntryTest, DataCutShortIsABadChecksum) {
    RawEntry cut{.name = "e", .data = "abc", .compressedSize = 100000};
    // The header claims 100000 bytes but only 3 follow.
    EXPECT_THROW(Expand(ArchiveBytes().Add(cut).Bytes(), "e"), EBadChecksum);
    cut.method = kMethodLH5;
    cut.lock = 2;
    compress_.SetKey(5);
    // A locked LH5 entry that is cut short, read with a key, is still a checksum error and not a
    // key error.
    EXPECT_THROW(Expand(ArchiveBytes().Add(cut).Bytes(), "e"), EBadChecksum);
}

}  // namespace
}  // namespace kf
