#include <gtest/gtest.h>

#include <functional>

#include "archive_bytes.h"
#include "kf/compress.h"
#include "temp_dir.h"

namespace kf {
namespace {

using test::ArchiveBytes;
using test::RawEntry;

class ListArchiveTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& bytes) {
        std::string path = dir_.file("a.idx");
        test::WriteFileBytes(path, bytes);
        return path;
    }
    std::vector<std::string> Names(const std::string& bytes) {
        TEntryList list;
        compress_.ListArchive(Write(bytes), list);
        std::vector<std::string> names;
        for (const TEntryLine& line : list) names.push_back(line.text);
        return names;
    }

    test::TempDir dir_;
    TCompress compress_;
};

TEST_F(ListArchiveTest, GivesEveryEntryWithItsInformationAppendedToTheList) {
    std::string bytes = ArchiveBytes("LZH")
                            .Add({.name = "one.txt",
                                  .data = "abc",
                                  .checksum = 7u,
                                  .lock = 2,
                                  .date = 0x12345678,
                                  .attributes = 0x21})
                            .Add({.name = "sub\\two", .data = "xy", .method = 9})
                            .Bytes();
    TEntryList list;
    list.push_back({"kept", nullptr});
    compress_.ListArchive(Write(bytes), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].text, "kept");
    EXPECT_EQ(list[1].text, "one.txt");
    EXPECT_EQ(list[2].text, "sub\\two");
    const TCompressedFileInfo& one = *list[1].info;
    EXPECT_EQ(one.FileDate, 0x12345678u);
    EXPECT_EQ(one.Attributes, 0x21);
    EXPECT_EQ(one.ExpandedSize, 3);
    EXPECT_EQ(one.CompressedSize, 3);
    EXPECT_EQ(one.Method, 0);
    EXPECT_EQ(one.Checksum, 7u);
    EXPECT_EQ(one.HeaderOffset, 21);
    EXPECT_TRUE(one.Locked);
    EXPECT_EQ(list[2].info->HeaderOffset, 21 + 25 + 7 + 3);
    EXPECT_EQ(list[2].info->Method, 9);
    EXPECT_FALSE(list[2].info->Locked);
}

TEST_F(ListArchiveTest, FilesTooSmallForOneEntryListNothing) {
    std::string header = ArchiveBytes().Bytes();
    ASSERT_EQ(header.size(), 21u);
    EXPECT_TRUE(Names("").empty());
    EXPECT_TRUE(Names("garbage").empty());
    EXPECT_TRUE(Names(header + std::string(24, 'x')).empty());  // 45 bytes
    EXPECT_TRUE(Names(std::string(45, 'x')).empty());           // not even checked
    EXPECT_THROW(Names(std::string(46, 'x')), EInvalidHeader);
}

TEST_F(ListArchiveTest, HeaderFaultsRaiseTheirErrors) {
    RawEntry entry{.name = "a", .data = "1"};
    std::string badSignature = ArchiveBytes().Add(entry).Bytes();
    badSignature[0] = 's';
    EXPECT_THROW(Names(badSignature), EInvalidHeader);
    EXPECT_THROW(Names(ArchiveBytes("NON", {}, 2).Add(entry).Bytes()), EInvalidHeaderArchiveType);
    try {
        Names(ArchiveBytes("lzh").Add(entry).Bytes());
        FAIL() << "small-letter ID accepted";
    } catch (const EUnrecognizedCompressionMethod& e) {
        EXPECT_STREQ(e.what(), "Unrecognized compression method: \"lzh\" in header");
    }
}

TEST_F(ListArchiveTest, IdsAreCaseSensitiveUnlessTheHostRecognizesThem) {
    for (std::string id : {"NON", "RLE", "LZH", "CUS", "LH5"}) {
        EXPECT_EQ(MethodIdOf(compress_.MethodFromID(id)), id);
    }
    EXPECT_THROW(compress_.MethodFromID("lzh"), EUnrecognizedCompressionMethod);
    std::string seen;
    compress_.OnRecognize = [&](const std::string& id, bool& recognized) {
        seen = id;
        recognized = id == "lzh";
    };
    EXPECT_EQ(compress_.MethodFromID("lzh"), kMethodCUS);
    EXPECT_EQ(seen, "lzh");
    EXPECT_THROW(compress_.MethodFromID("XYZ"), EUnrecognizedCompressionMethod);
    EXPECT_EQ(Names(ArchiveBytes("lzh").Add({.name = "a", .data = "1"}).Bytes()),
              std::vector<std::string>{"a"});
}

TEST_F(ListArchiveTest, MissingOrLockedArchiveFailsToOpen) {
    TEntryList list;
    EXPECT_THROW(compress_.ListArchive(dir_.file("missing.idx"), list), EFOpenError);
    std::string path = Write(ArchiveBytes().Add({.name = "a", .data = "1"}).Bytes());
    TFileStream writer(path, FileMode::ReadWrite);
    EXPECT_THROW(compress_.ListArchive(path, list), EFOpenError);
    EXPECT_TRUE(list.empty());
}

// Damaged archives end the listing in order; none may hang or read out of bounds.
TEST_F(ListArchiveTest, DamagedEntriesEndTheListing) {
    RawEntry good{.name = "good", .data = "data"};
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"header cut short",
         [&] { return ArchiveBytes().Add(good).Add(good).Bytes().substr(0, 21 + 33 + 20); },
         {"good"}},
        {"name cut short",
         [&] { return ArchiveBytes().Add(good).Add(good).Bytes().substr(0, 21 + 33 + 27); },
         {"good"}},
        {"data past the end",
         [&] {
             RawEntry big = good;
             big.compressedSize = 1000000;
             return ArchiveBytes().Add(big).Add(good).Bytes();
         },
         {"good"}},
        {"negative compressed size",
         [&] {
             RawEntry back = good;
             back.compressedSize = -29;  // would point at its own header again
             return ArchiveBytes().Add(good).Add(back).Add(good).Bytes();
         },
         {"good"}},
        {"negative name length",
         [&] {
             RawEntry neg = good;
             neg.nameLength = -4;
             return ArchiveBytes().Add(good).Add(neg).Bytes();
         },
         {"good"}},
        {"empty name",
         [&] { return ArchiveBytes().Add({.name = "", .data = "x"}).Add(good).Bytes(); },
         {"", "good"}},
        {"huge and negative expanded sizes",
         [&] {
             RawEntry huge = good;
             huge.expandedSize = 2147483647;
             RawEntry neg = good;
             neg.expandedSize = -5;
             return ArchiveBytes().Add(huge).Add(neg).Bytes();
         },
         {"good", "good"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(c.bytes()), c.names) << c.what;
    }
}

}  // namespace
}  // namespace kf
