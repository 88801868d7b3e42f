#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "archive_bytes.h"
#include "kf/compress.h"
#include "kf/dos_date_time.h"
#include "temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

class CompressFilesTest : public ::testing::Test {
  protected:
    std::string File(const std::string& name, const std::string& bytes) {
        std::string path = dir_.file(name);
        test::WriteFileBytes(path, bytes);
        return path;
    }

    test::TempDir dir_;
    std::string archive_ = dir_.file("made.idx");
    TCompress compress_;
};

TEST_F(CompressFilesTest, StoredArchiveHasTheFormatsHeaders) {
    std::string a = File("a.txt", "alpha");
    std::string b = File("b.txt", "be");
    ::chmod(b.c_str(), 0444);
    compress_.CompressFiles(archive_, {{a, "a.txt", kMethodNON}, {b, "sub\\b.txt", kMethodNON}});
    std::string bytes = test::ReadFileBytes(archive_);
    ASSERT_EQ(bytes.size(), 21u + 25 + 5 + 5 + 25 + 9 + 2);
    EXPECT_EQ(bytes.substr(0, 8), std::string("SPIS\x1A") + "NON");
    EXPECT_EQ(Le32(bytes, 8), 7u);  // ArchiveTotalSize
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(Le32(bytes, 13), 0u);
    EXPECT_EQ(Le32(bytes, 17), 0u);  // no key, no lock flag

    TEntryList list;
    compress_.ListArchive(archive_, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].text, "sub\\b.txt");
    const TCompressedFileInfo& info = *list[1].info;
    EXPECT_EQ(info.ExpandedSize, 2);
    EXPECT_EQ(info.CompressedSize, 2);
    EXPECT_EQ(info.Checksum, test::ByteSum("be"));
    EXPECT_EQ(info.Attributes & 0x01, 0x01);  // read-only
    EXPECT_EQ(list[0].info->Attributes & 0x01, 0);
    EXPECT_FALSE(info.Locked);
    struct stat st {};
    ::stat(b.c_str(), &st);
    EXPECT_EQ(info.FileDate, DosDateTimeFromTime(st.st_mtime));
}

TEST_F(CompressFilesTest, AKeySetsTheArchiveLockFlag) {
    std::string a = File("a.txt", "alpha");
    compress_.SetKey(-3);
    compress_.CompressFiles(archive_, {{a, "a.txt", kMethodNON}});
    EXPECT_EQ(Le32(test::ReadFileBytes(archive_), 17), 2u);
    TMemoryStream out;
    compress_.SetKey(0);
    compress_.ExpandEntryToStream(archive_, out, "a.txt");
    EXPECT_EQ(out.Text(), "alpha");  // stored data is never enciphered
}

TEST_F(CompressFilesTest, EmptyListMakesAnArchiveThatListsNothing) {
    compress_.CompressFiles(archive_, {});
    EXPECT_EQ(test::ReadFileBytes(archive_).size(), 21u);
    TEntryList list;
    compress_.ListArchive(archive_, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(CompressFilesTest, UnreadableSourcesLeaveNoArchive) {
    std::string a = File("a.txt", "alpha");
    fs::create_directory(dir_.path() / "folder");
    for (const std::string& bad : {dir_.file("missing"), dir_.file("folder")}) {
        EXPECT_THROW(compress_.CompressFiles(archive_, {{a, "a", kMethodNON}, {bad, "b", 0}}),
                     EFOpenError)
            << bad;
        EXPECT_FALSE(fs::exists(archive_));
    }
}

TEST_F(CompressFilesTest, CustomEntriesComeFromOnCompress) {
    std::string a = File("a.txt", "abc");
    compress_.OnCompress = [](TStream& dest, TStream& source, std::string& id,
                              std::int32_t& outputSize, std::uint32_t& checksum) {
        EXPECT_EQ(id, "CUS");
        char buf[3];
        ASSERT_TRUE(source.ReadExact(buf, 3));
        for (char& c : buf) c = static_cast<char>(c + 1);
        dest.WriteAll(buf, 3);
        outputSize = 3;
        checksum = 42;
    };
    compress_.CompressFiles(archive_, {{a, "a", kMethodCUS}});
    compress_.OnRecognize = [](const std::string&, bool& recognized) { recognized = true; };
    compress_.OnExpand = [](TStream& dest, TStream& source, std::int32_t n, std::int32_t,
                            const std::string& id, std::uint32_t& checksum) {
        EXPECT_EQ(id, "CUS");
        std::string data(static_cast<std::size_t>(n), '\0');
        source.ReadExact(data.data(), data.size());
        for (char& c : data) c = static_cast<char>(c - 1);
        dest.WriteAll(data.data(), data.size());
        checksum = 42;
    };
    TMemoryStream out;
    compress_.ExpandEntryToStream(archive_, out, "a");
    EXPECT_EQ(out.Text(), "abc");
}

TEST_F(CompressFilesTest, AnEntryNamedLikeTheArchiveDoesNotOverwriteIt) {
    std::string a = File("made.idx", "inner");
    std::string outer = dir_.file("outer.idx");
    compress_.CompressFiles(outer, {{a, "outer.idx", kMethodNON}});
    std::string before = test::ReadFileBytes(outer);
    compress_.SetTargetPath(dir_.path().string());
    TEntryList list;
    list.push_back({"outer.idx", nullptr});
    compress_.ExpandFiles(outer, &list);
    EXPECT_TRUE(list.empty());
    compress_.SetExceptionOnFileError(true);
    EXPECT_THROW(compress_.ExpandFiles(outer, nullptr), EFCreateError);
    EXPECT_EQ(test::ReadFileBytes(outer), before);
}

}  // namespace
}  // namespace kf
