#include "kf/file_copy.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "file_size_cap.h"
#include "kf/exception.h"
#include "temp_dir.h"

namespace kf {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(CopyFile, CopiesEveryByteAndReplacesTheTarget) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 3 * 8192 + 17; ++i) bytes.push_back(static_cast<char>(i * 31));
    WriteFileBytes(dir.path() / "a", bytes);
    WriteFileBytes(dir.path() / "b", std::string(100000, 'x'));
    CopyFile(dir.file("a"), dir.file("b"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "b"), bytes);

    WriteFileBytes(dir.path() / "empty", "");
    CopyFile(dir.file("empty"), dir.file("b"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "b"), "");
}

TEST(CopyFile, ReportsWhichSideFailed) {
    TempDir dir;
    try {
        CopyFile(dir.file("missing"), dir.file("b"));
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.message(), "Cannot open file " + dir.file("missing"));
    }
    WriteFileBytes(dir.path() / "a", "abc");
    try {
        CopyFile(dir.file("a"), dir.file("no/such/folder/b"));
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.message(), "Cannot create file " + dir.file("no/such/folder/b"));
    }
}

// A full disk as a test can make one: a child process whose files may not grow past two
// blocks, with the signal for that ignored, so that writes fail as on a full disk.
TEST(CopyFile, AFullDiskRemovesTheCutOffTarget) {
    TempDir dir;
    WriteFileBytes(dir.path() / "a", std::string(5 * 8192 + 3, 'p'));
    WriteFileBytes(dir.path() / "b", "an earlier copy");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 1;
        {
            test::FileSizeCap cap(2 * 8192);
            try {
                CopyFile(dir.file("a"), dir.file("b"));
            } catch (const EFCreateError& e) {
                code = e.message() == "Cannot create file " + dir.file("b") ? 0 : 2;
            } catch (...) {
                code = 3;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: copied in full, 2: wrong message, 3: wrong error";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "b"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "a"), std::string(5 * 8192 + 3, 'p'));
}

}  // namespace
}  // namespace kf
