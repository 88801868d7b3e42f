/*
 * Checks what CompressFiles writes and when it refuses to write. One test reads the raw bytes of a
 * stored archive through Le32. Others read archives back with ListArchive and ExpandEntryToStream
 * and check the header lock flag, the empty archive and that a failed run leaves no partial file.
 * They also check that an archive is caught when named among its own sources, that symlinks are
 * kept, that custom codecs run through the OnCompress and OnExpand callbacks, and that an entry
 * named like its archive does not overwrite it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "archive_bytes.h"
#include "kf/compress.h"
#include "kf/dos_date_time.h"
#include "temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

// Reads four bytes starting at the highest, so bytes 07 00 00 00 give 7.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

class CompressFilesTest : public ::testing::Test {
  protected:
    // Writes the bytes into the temporary folder and returns the full path.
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
    // 21 for the archive header. For "a.txt", 25 for the entry header, 5 for the name and 5 for
    // the data. For "sub\b.txt", 25 for the header, 9 for the name and 2 for the data.
    ASSERT_EQ(bytes.size(), 21u + 25 + 5 + 5 + 25 + 9 + 2);
    EXPECT_EQ(bytes.substr(0, 8), std::string("SPIS\x1A") + "NON");
    // 5 bytes of "alpha" plus 2 of "be".
    EXPECT_EQ(Le32(bytes, 8), 7u);  // ArchiveTotalSize
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(Le32(bytes, 13), 0u);
    EXPECT_EQ(Le32(bytes, 17), 0u);  // no key, no lock flag

    TEntryList list;
    compress_.ListArchive(archive_, list);
    ASSERT_EQ(list.size(), 2u);
    // The stored name keeps its backslash as given.
    EXPECT_EQ(list[1].text, "sub\\b.txt");
    const TCompressedFileInfo& info = *list[1].info;
    EXPECT_EQ(info.ExpandedSize, 2);
    EXPECT_EQ(info.CompressedSize, 2);
    EXPECT_EQ(info.Checksum, test::ByteSum("be"));
    // The read-only bit comes from the source being set to mode 0444.
    EXPECT_EQ(info.Attributes & 0x01, 0x01);  // read-only
    EXPECT_EQ(list[0].info->Attributes & 0x01, 0);
    EXPECT_FALSE(info.Locked);
    struct stat st {};
    ::stat(b.c_str(), &st);
    // The entry date is the packed DOS form of the source file's modification time.
    EXPECT_EQ(info.FileDate, DosDateTimeFromTime(st.st_mtime));
}

TEST_F(CompressFilesTest, OnlyAKeyAboveZeroSetsTheArchiveLockFlag) {
    std::string a = File("a.txt", std::string(500, 'a'));
    // Pairs each key with the expected lock word at offset 17: 0 gives 0, 5 gives 2, and -3 gives
    // 0.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{0, 0}, {5, 2}, {-3, 0}};
    for (auto [key, flag] : cases) {
        SCOPED_TRACE(key);
        compress_.SetKey(key);
        // The same source is added twice. list[1] is the LZH entry, which is the one the key can
        // lock.
        compress_.CompressFiles(archive_, {{a, "a.txt", kMethodNON}, {a, "a.lzh", kMethodLZH}});
        EXPECT_EQ(Le32(test::ReadFileBytes(archive_), 17), flag);
        TEntryList list;
        compress_.ListArchive(archive_, list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].info->Locked, key != 0);  // a negative key still locks the entries
        TMemoryStream out;
        // Key 0 shows that reading the stored entry needs no key.
        compress_.SetKey(0);
        compress_.ExpandEntryToStream(archive_, out, "a.txt");
        EXPECT_EQ(out.Text(), std::string(500, 'a'));  // stored data is never enciphered
    }
}

TEST_F(CompressFilesTest, EmptyListMakesAnArchiveThatListsNothing) {
    compress_.CompressFiles(archive_, {});
    // With no entries, the file is just the 21-byte archive header.
    EXPECT_EQ(test::ReadFileBytes(archive_).size(), 21u);
    TEntryList list;
    compress_.ListArchive(archive_, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(CompressFilesTest, UnreadableSourcesLeaveNoArchive) {
    std::string a = File("a.txt", "alpha");
    fs::create_directory(dir_.path() / "folder");
    // A missing path and a directory must both fail to open, and neither may leave an archive
    // behind.
    for (const std::string& bad : {dir_.file("missing"), dir_.file("folder")}) {
        EXPECT_THROW(compress_.CompressFiles(archive_, {{a, "a", kMethodNON}, {bad, "b", 0}}),
                     EFOpenError)
            << bad;
        EXPECT_FALSE(fs::exists(archive_));
    }
}

// Only the archive and its sources are in the folder: nothing written beside it stays.
std::vector<std::string> FolderNames(const fs::path& folder) {
    // Sorted so the comparison does not depend on the order of directory iteration.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CompressFilesTest, AFailedCreateLeavesTheOldArchiveAsItWas) {
    std::string a = File("a.txt", "alpha");
    compress_.CompressFiles(archive_, {{a, "a.txt", kMethodLH5}});
    ::chmod(archive_.c_str(), 0640);
    // The bytes and the 0640 mode set above are what a failed run must leave untouched.
    const std::string before = test::ReadFileBytes(archive_);
    EXPECT_THROW(compress_.CompressFiles(
                     archive_, {{a, "a.txt", kMethodNON}, {dir_.file("missing"), "m", 0}}),
                 EFOpenError);
    EXPECT_EQ(test::ReadFileBytes(archive_), before);
    // No temporary file may stay beside the archive.
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"a.txt", "made.idx"}));

    // A complete one replaces it and keeps its permissions.
    compress_.CompressFiles(archive_, {{a, "b.txt", kMethodNON}});
    TEntryList list;
    compress_.ListArchive(archive_, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "b.txt");
    struct stat st {};
    ASSERT_EQ(::stat(archive_.c_str(), &st), 0);
    // The replacing archive keeps the old file's 0640 mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"a.txt", "made.idx"}));
}

TEST_F(CompressFilesTest, AnArchiveCannotHoldItself) {
    std::string a = File("a.txt", "alpha");
    compress_.CompressFiles(archive_, {{a, "a.txt", kMethodNON}});
    const std::string before = test::ReadFileBytes(archive_);
    // Both kinds of link name the same file as made.idx, so the check must go by file identity and
    // not by name.
    fs::create_symlink(archive_, dir_.file("link.idx"));
    fs::create_hard_link(archive_, dir_.file("hard.idx"));
    for (const char* name : {"made.idx", "link.idx", "hard.idx"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(
            compress_.CompressFiles(archive_, {{a, "a.txt", 0}, {dir_.file(name), "x", 0}}),
            EArchiveInItself);
        // The refused run must leave the archive's bytes as they were.
        EXPECT_EQ(test::ReadFileBytes(archive_), before);
    }
    // Through the link as the archive's name, too.
    EXPECT_THROW(compress_.CompressFiles(dir_.file("link.idx"), {{archive_, "x", 0}}),
                 EArchiveInItself);
    // The check also holds when the link is the archive name and the real path is a source.
    EXPECT_EQ(test::ReadFileBytes(archive_), before);
}

TEST_F(CompressFilesTest, ALinkToTheArchiveStaysALink) {
    std::string a = File("a.txt", "alpha");
    compress_.CompressFiles(archive_, {{a, "a.txt", kMethodNON}});
    // The relative target "made.idx" resolves inside the same folder.
    fs::create_symlink("made.idx", dir_.file("link.idx"));
    compress_.CompressFiles(dir_.file("link.idx"), {{a, "b.txt", kMethodNON}});
    EXPECT_TRUE(fs::is_symlink(dir_.file("link.idx")));
    TEntryList list;
    compress_.ListArchive(archive_, list);
    ASSERT_EQ(list.size(), 1u);
    // New contents land in the link's target while the link itself stays a link.
    EXPECT_EQ(list[0].text, "b.txt");
}

TEST_F(CompressFilesTest, CustomEntriesComeFromOnCompress) {
    std::string a = File("a.txt", "abc");
    // Shifts each of the three bytes up by one. It reports their count and a checksum of 42, which
    // becomes the stored checksum.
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
    // Accepts every custom id, so OnExpand is called for the entry.
    compress_.OnRecognize = [](const std::string&, bool& recognized) { recognized = true; };
    compress_.OnExpand = [](TStream& dest, TStream& source, std::int32_t n, std::int32_t,
                            const std::string& id, std::uint32_t& checksum) {
        EXPECT_EQ(id, "CUS");
        std::string data(static_cast<std::size_t>(n), '\0');
        source.ReadExact(data.data(), data.size());
        for (char& c : data) c = static_cast<char>(c - 1);
        dest.WriteAll(data.data(), data.size());
        // Returning 42 matches the checksum stored when compressing, so expansion passes.
        checksum = 42;
    };
    TMemoryStream out;
    compress_.ExpandEntryToStream(archive_, out, "a");
    EXPECT_EQ(out.Text(), "abc");
}

TEST_F(CompressFilesTest, AnEntryNamedLikeTheArchiveDoesNotOverwriteIt) {
    // The source is named made.idx, but the entry name matches the outer archive's own file name.
    std::string a = File("made.idx", "inner");
    std::string outer = dir_.file("outer.idx");
    compress_.CompressFiles(outer, {{a, "outer.idx", kMethodNON}});
    std::string before = test::ReadFileBytes(outer);
    compress_.SetTargetPath(dir_.path().string());
    TEntryList list;
    list.push_back({"outer.idx", nullptr});
    // The only listed entry would overwrite the archive, so it is skipped and the list comes back
    // empty.
    compress_.ExpandFiles(outer, &list);
    EXPECT_TRUE(list.empty());
    compress_.SetExceptionOnFileError(true);
    // With exceptions on, the same clash throws EFCreateError. The archive keeps its bytes either
    // way.
    EXPECT_THROW(compress_.ExpandFiles(outer, nullptr), EFCreateError);
    EXPECT_EQ(test::ReadFileBytes(outer), before);
}

}  // namespace
}  // namespace kf
