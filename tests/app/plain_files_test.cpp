#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "file_mode.h"
#include "file_size_cap.h"
#include "kf/plain_files.h"
#include "temp_dir.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

TEST(ReadRegularFileTest, ReadsRegularFilesWithinTheLimitOnly) {
    TempDir dir;
    WriteFileBytes(dir.file("list.csv"), std::string("a,b\0c", 5));
    EXPECT_EQ(ReadRegularFile(dir.file("list.csv"), 5), std::string("a,b\0c", 5));
    EXPECT_THROW(ReadRegularFile(dir.file("list.csv"), 4), EFileTooLarge);
    EXPECT_THROW(ReadRegularFile(dir.file("missing.csv"), 100), EFOpenError);
    EXPECT_THROW(ReadRegularFile(dir.path().string(), 100), EFOpenError) << "a folder";
    // Nobody writes into the pipe: reading it must not wait.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_THROW(ReadRegularFile(dir.file("pipe"), 100), EFOpenError);
}

TEST(WritePrivateFileTest, TheFileIsTheOwnersAloneWhateverItWasBefore) {
    TempDir dir;
    ScopedUmask anyMask(0);
    WritePrivateFile(dir.file("new.csv"), "new");
    EXPECT_EQ(ModeOf(dir.file("new.csv")), 0600);
    EXPECT_EQ(ReadFileBytes(dir.file("new.csv")), "new");

    WriteFileBytes(dir.file("old.csv"), "a much longer old content");
    ASSERT_EQ(::chmod(dir.file("old.csv").c_str(), 0666), 0);
    WritePrivateFile(dir.file("old.csv"), "short");
    EXPECT_EQ(ModeOf(dir.file("old.csv")), 0600);
    EXPECT_EQ(ReadFileBytes(dir.file("old.csv")), "short");
}

// A link or a pipe of that name is replaced by the file; what a link points to is not
// touched.
TEST(WritePrivateFileTest, LinksAndPipesAreReplacedNotWrittenThrough) {
    TempDir dir;
    WriteFileBytes(dir.file("target"), "keep");
    fs::create_symlink(dir.file("target"), dir.file("link.csv"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.csv").c_str(), 0644), 0);
    for (const char* name : {"link.csv", "pipe.csv"}) {
        WritePrivateFile(dir.file(name), "secret");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(name)))) << name;
        EXPECT_EQ(ModeOf(dir.file(name)), 0600) << name;
        EXPECT_EQ(ReadFileBytes(dir.file(name)), "secret") << name;
    }
    EXPECT_EQ(ReadFileBytes(dir.file("target")), "keep");
    EXPECT_THROW(WritePrivateFile(dir.path().string(), "secret"), EFCreateError);
    EXPECT_THROW(WritePrivateFile(dir.file("no/such/folder.csv"), "secret"), EFCreateError);
}

TEST(WritePrivateFileTest, AFullDiskLeavesTheOldFileAndNoOther) {
    TempDir dir;
    WriteFileBytes(dir.file("old.csv"), "old");
    {
        FileSizeCap cap(4);
        EXPECT_THROW(WritePrivateFile(dir.file("new.csv"), "more than four bytes"), EFCreateError);
        EXPECT_THROW(WritePrivateFile(dir.file("old.csv"), "more than four bytes"), EFCreateError);
    }
    EXPECT_EQ(ReadFileBytes(dir.file("old.csv")), "old");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"old.csv"});
}

}  // namespace
}  // namespace kf::test
