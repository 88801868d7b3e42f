#include "kf/stream.h"

#include <gtest/gtest.h>

#include "kf/exception.h"
#include "temp_dir.h"

namespace kf {
namespace {

TEST(MemoryStream, ReadsWritesAndSeeks) {
    TMemoryStream s;
    s.WriteAll("hello", 5);
    EXPECT_EQ(s.Size(), 5);
    s.SetPosition(1);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "ello");
    EXPECT_EQ(s.Read(buf, 8), 0u);
    s.Seek(-2, SeekOrigin::End);
    s.WriteAll("LOWORLD", 7);
    EXPECT_EQ(s.Text(), "helLOWORLD");
    // Past the end: the gap reads as zeros.
    s.Seek(2, SeekOrigin::End);
    s.WriteAll("!", 1);
    EXPECT_EQ(s.Text(), std::string("helLOWORLD\0\0!", 13));
}

TEST(FileStream, WriterKeepsOthersOutAndMissingFileFails) {
    test::TempDir dir;
    EXPECT_THROW(TFileStream(dir.file("missing"), FileMode::Read), EFOpenError);
    {
        TFileStream w(dir.file("f"), FileMode::Create);
        w.WriteAll("abc", 3);
        EXPECT_THROW(TFileStream(dir.file("f"), FileMode::Read), EFOpenError);
    }
    TFileStream r1(dir.file("f"), FileMode::Read);
    TFileStream r2(dir.file("f"), FileMode::Read);
    EXPECT_EQ(r2.Size(), 3);
    EXPECT_THROW(TFileStream(dir.file("f"), FileMode::ReadWrite), EFOpenError);
    EXPECT_THROW(TFileStream(dir.file("f"), FileMode::Create), EFCreateError);
    EXPECT_EQ(test::ReadFileBytes(dir.file("f")), "abc");
}

}  // namespace
}  // namespace kf
