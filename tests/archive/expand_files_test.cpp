/*
 * Checks ExpandFiles and its settings on archives laid out by ArchiveBytes, mostly kThree's three
 * stored entries written into an out folder. The tests cover how the target path is normalized,
 * how a list of names selects entries and is refilled with the paths written, how folders are
 * made, and what happens to files that cannot be created. They also cover OnCheckFile skipping,
 * stopping or redirecting an entry, the removal of partly written files, file times and read-only
 * bits, the optional free-space query and CreateDirectoryChain.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "archive_bytes.h"
#include "file_size_cap.h"
#include "kf/compress.h"
#include "temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;
using test::ArchiveBytes;
using test::ByteSum;
using test::RawEntry;

// Entries with null info serve only as names that select what ExpandFiles writes.
TEntryList ListOf(std::initializer_list<const char*> names) {
    TEntryList list;
    for (const char* name : names) list.push_back({name, nullptr});
    return list;
}

std::vector<std::string> Texts(const TEntryList& list) {
    std::vector<std::string> texts;
    for (const TEntryLine& line : list) texts.push_back(line.text);
    return texts;
}

class ExpandFilesTest : public ::testing::Test {
  protected:
    // Every test writes into dir_/out unless it sets another target.
    ExpandFilesTest() {
        fs::create_directory(out_);
        compress_.SetTargetPath(out_.string());
    }

    std::string Archive(const std::string& bytes) {
        test::WriteFileBytes(archive_, bytes);
        return archive_;
    }
    std::string Out(const std::string& name) const { return (out_ / name).string(); }
    std::string Read(const std::string& name) const { return test::ReadFileBytes(out_ / name); }

    test::TempDir dir_;
    fs::path out_ = dir_.path() / "out";
    std::string archive_ = dir_.file("a.idx");
    TCompress compress_;
};

const std::string kThree = ArchiveBytes()
                               .Add({.name = "a.txt", .data = "alpha"})
                               .Add({.name = "Readme.TXT", .data = "read me"})
                               .Add({.name = "c.txt", .data = "gamma"})
                               .Bytes();

TEST_F(ExpandFilesTest, TargetPathKeepsOneTrailingSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/T", "/tmp/T/"}, {"/tmp/T/", "/tmp/T/"}, {"", ""}, {"sub\\dir", "sub/dir/"}};
    for (auto [given, stored] : cases) {
        compress_.SetTargetPath(given);
        EXPECT_EQ(compress_.TargetPath(), stored) << given;
    }
}

TEST_F(ExpandFilesTest, NoListWritesEveryEntryAnEmptyListNone) {
    // A null list expands every entry.
    compress_.ExpandFiles(Archive(kThree), nullptr);
    EXPECT_EQ(Read("a.txt"), "alpha");
    EXPECT_EQ(Read("Readme.TXT"), "read me");
    EXPECT_EQ(Read("c.txt"), "gamma");

    fs::remove_all(out_);
    fs::create_directory(out_);
    TEntryList empty;
    // An empty list selects nothing and writes no file.
    compress_.ExpandFiles(archive_, &empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ExpandFilesTest, ListSelectsCaseBlindAndIsRefilledWithThePathsWritten) {
    TEntryList list = ListOf({"README.txt", "c.txt", "absent"});
    compress_.ExpandFiles(Archive(kThree), &list);
    // Names match in any case, and "absent" is dropped. The list is refilled with full paths in
    // the archive's own spelling.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{Out("Readme.TXT"), Out("c.txt")}));
    EXPECT_FALSE(fs::exists(Out("a.txt")));
}

TEST_F(ExpandFilesTest, SmallArchivesWriteNothingAndEmptyTheList) {
    TEntryList list = ListOf({"a.txt"});
    // 20 bytes hold no header, so nothing is written but the list is still cleared.
    compress_.ExpandFiles(Archive(std::string(20, 'x')), &list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ExpandFilesTest, TotalSizeZeroListsButExpandsNothing) {
    std::string bytes = ArchiveBytes("NON", 0).Add({.name = "a", .data = "1"}).Bytes();
    TEntryList listed;
    // ListArchive ignores the zero total that keeps ExpandFiles from writing anything.
    compress_.ListArchive(Archive(bytes), listed);
    EXPECT_EQ(listed.size(), 1u);
    compress_.ExpandFiles(archive_, nullptr);
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ExpandFilesTest, MakeDirectoriesBuildsTheFoldersOfAName) {
    std::string bytes = ArchiveBytes().Add({.name = "sub\\deeper\\a.txt", .data = "x"}).Bytes();
    compress_.SetTargetPath((out_ / "new").string());
    compress_.SetExceptionOnFileError(true);
    // The folders under "new" are missing, so creating the file fails.
    EXPECT_THROW(compress_.ExpandFiles(Archive(bytes), nullptr), EFCreateError);
    compress_.SetMakeDirectories(true);
    compress_.ExpandFiles(archive_, nullptr);
    // Backslashes in the entry name become folders made below the target.
    EXPECT_EQ(Read("new/sub/deeper/a.txt"), "x");
}

TEST_F(ExpandFilesTest, UncreatableFilesAreSkippedUnlessExceptionOnFileError) {
    std::string bytes = ArchiveBytes()
                            .Add({.name = "missing\\a.txt", .data = "x"})
                            .Add({.name = "b.txt", .data = "y"})
                            .Bytes();
    TEntryList list = ListOf({"missing\\a.txt", "b.txt"});
    // By default an entry that cannot be created is skipped and left out of the refilled list.
    compress_.ExpandFiles(Archive(bytes), &list);
    EXPECT_EQ(Texts(list), std::vector<std::string>{Out("b.txt")});
    compress_.SetExceptionOnFileError(true);
    EXPECT_THROW(compress_.ExpandFiles(archive_, nullptr), EFCreateError);
}

TEST_F(ExpandFilesTest, RootedNamesLeaveTheTargetFolderAside) {
    std::string rooted = (dir_.path() / "elsewhere.txt").string();
    // Turns the absolute path into backslash form. That rooted name is written where it points,
    // not under out_.
    for (char& c : rooted) c = c == '/' ? '\\' : c;
    compress_.ExpandFiles(Archive(ArchiveBytes().Add({.name = rooted, .data = "r"}).Bytes()),
                          nullptr);
    EXPECT_EQ(test::ReadFileBytes(dir_.path() / "elsewhere.txt"), "r");
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ExpandFilesTest, CheckFileCanSkipOneEntryOrStopTheRest) {
    std::vector<std::string> seen;
    compress_.OnCheckFile = [&](std::string& path, TCProcessMode mode) {
        EXPECT_EQ(mode, TCProcessMode::Expanding);
        seen.push_back(path);
        // Clearing the path skips only this entry. The others are still written and listed.
        if (path == Out("Readme.TXT")) path.clear();
    };
    TEntryList list = ListOf({"a.txt", "readme.txt", "c.txt"});
    compress_.ExpandFiles(Archive(kThree), &list);
    EXPECT_EQ(seen, (std::vector<std::string>{Out("a.txt"), Out("Readme.TXT"), Out("c.txt")}));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{Out("a.txt"), Out("c.txt")}));

    fs::remove_all(out_);
    fs::create_directory(out_);
    compress_.OnCheckFile = [&](std::string& path, TCProcessMode) {
        // "*" stops at this entry, so neither it nor c.txt is written.
        if (path == Out("Readme.TXT")) path = "*";
    };
    list = ListOf({"a.txt", "readme.txt", "c.txt"});
    compress_.ExpandFiles(archive_, &list);
    EXPECT_EQ(Texts(list), std::vector<std::string>{Out("a.txt")});
    EXPECT_FALSE(fs::exists(Out("c.txt")));
}

TEST_F(ExpandFilesTest, CheckFileMayRedirectAnEntry) {
    compress_.OnCheckFile = [&](std::string& path, TCProcessMode) {
        // The file is written at the new path, and the list records that path.
        if (path == Out("a.txt")) path = Out("renamed.txt");
    };
    TEntryList list = ListOf({"a.txt"});
    compress_.ExpandFiles(Archive(kThree), &list);
    EXPECT_EQ(Texts(list), std::vector<std::string>{Out("renamed.txt")});
    EXPECT_EQ(Read("renamed.txt"), "alpha");
}

TEST_F(ExpandFilesTest, LockedEntryWithoutKeyLeavesNoFile) {
    std::string bytes =
        ArchiveBytes()
            .Add({.name = "a.txt", .data = "alpha"})
            .Add({.name = "locked.bin", .data = "x", .method = kMethodLZH, .lock = 2})
            .Bytes();
    TEntryList list = ListOf({"a.txt", "locked.bin"});
    // The entry is locked and no key is set, so the run throws at locked.bin.
    EXPECT_THROW(compress_.ExpandFiles(Archive(bytes), &list), EInvalidKey);
    EXPECT_FALSE(fs::exists(Out("locked.bin")));
    EXPECT_EQ(Read("a.txt"), "alpha");  // what was written stays
    // The list is not refilled when the run throws.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a.txt", "locked.bin"}));
}

// An entry whose stream ends long before the size it claims: 57 bytes that claimed 2 GB.
const RawEntry kClaimsTwoGigabytes = {.name = "big",
                                      .data = "\x12\x34\x56\x78\x9a\xbc\xde\xf0",
                                      .method = kMethodLZH,
                                      .expandedSize = 2147483647};

TEST_F(ExpandFilesTest, AnyFailureRemovesThePartlyWrittenFile) {
    compress_.OnExpand = [](TStream& dest, TStream& source, std::int32_t n, std::int32_t,
                            const std::string&, std::uint32_t& checksum) {
        std::string data(static_cast<std::size_t>(n), '\0');
        source.ReadExact(data.data(), data.size());
        dest.WriteAll(data.data(), data.size());
        checksum = 0;
    };
    struct Case {
        const char* what;
        RawEntry entry;
        std::uintmax_t sizeCap;  // 0: none
    };
    const Case cases[] = {
        {"bad checksum", {.name = "c.bin", .data = "partial", .method = kMethodCUS}, 0},
        {"stream far shorter than its size", kClaimsTwoGigabytes, 0},
        {"disk full", {.name = "c.bin", .data = std::string(300000, 'x')}, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out_);
        fs::create_directory(out_);
        // The total is 2147483647 so it never ends a run early.
        Archive(ArchiveBytes("NON", 2147483647)
                    .Add({.name = "a.txt", .data = "alpha"})
                    .Add(c.entry)
                    .Bytes());
        {
            // The cap lasts only for this block, around the single ExpandFiles call.
            std::optional<test::FileSizeCap> cap;
            if (c.sizeCap) cap.emplace(c.sizeCap);
            EXPECT_ANY_THROW(compress_.ExpandFiles(archive_, nullptr));
        }
        EXPECT_EQ(Read("a.txt"), "alpha");  // what was written stays
        EXPECT_FALSE(fs::exists(Out(c.entry.name)));
    }
}

TEST_F(ExpandFilesTest, StreamShorterThanItsSizeIsBadData) {
    EXPECT_THROW(
        compress_.ExpandFiles(Archive(ArchiveBytes().Add(kClaimsTwoGigabytes).Bytes()), nullptr),
        EBadChecksum);
    EXPECT_FALSE(fs::exists(Out("big")));
    RawEntry locked = kClaimsTwoGigabytes;
    locked.lock = 1;
    compress_.SetKey(517204938);
    // Locked and read with a key, the same stream is reported as a key error.
    EXPECT_THROW(compress_.ExpandFiles(Archive(ArchiveBytes().Add(locked).Bytes()), nullptr),
                 EInvalidKey);
    EXPECT_FALSE(fs::exists(Out("big")));
}

TEST_F(ExpandFilesTest, FilesGetTheEntrysTimeAndReadOnlyBit) {
    // 2001-02-03 04:05:06 local time
    const std::uint32_t date = (21u << 9 | 2u << 5 | 3u) << 16 | (4u << 11 | 5u << 5 | 3u);
    std::string bytes = ArchiveBytes()
                            .Add({.name = "ro.txt", .data = "r", .date = date, .attributes = 0x21})
                            .Add({.name = "rw.txt", .data = "w", .date = date, .attributes = 0x20})
                            .Bytes();
    compress_.ExpandFiles(Archive(bytes), nullptr);
    std::tm tm{};
    // tm_year counts from 1900, so 101 is 2001, and tm_mon 1 is February.
    tm.tm_year = 101;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 4;
    tm.tm_min = 5;
    tm.tm_sec = 6;
    tm.tm_isdst = -1;
    struct stat ro {
    }, rw{};
    ASSERT_EQ(::stat(Out("ro.txt").c_str(), &ro), 0);
    ASSERT_EQ(::stat(Out("rw.txt").c_str(), &rw), 0);
    EXPECT_EQ(ro.st_mtime, std::mktime(&tm));
    // A read-only entry leaves no write bit for anyone.
    EXPECT_EQ(ro.st_mode & 0222, 0u);
    EXPECT_NE(rw.st_mode & S_IWUSR, 0u);
}

TEST_F(ExpandFilesTest, FreeSpaceIsAskedOnlyWhenChecking) {
    int queries = 0;
    // The constructor takes the free-space query. Here it always answers 4 bytes and counts its
    // calls.
    TCompress compress([&](const std::string&) {
        ++queries;
        return std::int64_t{4};
    });
    compress.SetTargetPath(out_.string());
    compress.ExpandFiles(Archive(kThree), nullptr);
    // Without SetCheckSpaceBeforeExpand the query is never made.
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(Read("c.txt"), "gamma");

    compress.SetCheckSpaceBeforeExpand(true);
    fs::remove(Out("a.txt"));
    try {
        compress.ExpandFiles(archive_, nullptr);
        FAIL() << "5 bytes fit into 4";
    } catch (const EInsufficientDiskSpace& e) {
        EXPECT_EQ(e.message(), "Not enough disk space to expand " + Out("a.txt"));
    }
    // The run stops at the first file that does not fit, after one query.
    EXPECT_EQ(queries, 1);
    // A file about to be replaced gives its space back.
    test::WriteFileBytes(Out("a.txt"), "1");
    TEntryList list = ListOf({"a.txt"});
    // 4 free bytes plus the 1 byte of the old a.txt make room for the 5 bytes of "alpha".
    compress.ExpandFiles(archive_, &list);
    EXPECT_EQ(Read("a.txt"), "alpha");
}

TEST_F(ExpandFilesTest, CreateDirectoryChainMakesEveryMissingFolder) {
    // An empty path makes nothing and does not throw.
    TCompress::CreateDirectoryChain("");
    // Mixed separators and a trailing one still give each folder in turn.
    TCompress::CreateDirectoryChain(Out("x\\y/z/"));
    EXPECT_TRUE(fs::is_directory(out_ / "x" / "y" / "z"));
    test::WriteFileBytes(Out("file"), "");
    // A regular file in the middle of the chain cannot become a folder.
    EXPECT_THROW(TCompress::CreateDirectoryChain(Out("file/sub")), EInOutError);
}

}  // namespace
}  // namespace kf
