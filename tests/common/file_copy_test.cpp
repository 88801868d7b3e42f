#include "kf/file_copy.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kf
