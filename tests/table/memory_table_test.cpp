// A table held in an anonymous in-memory file: the same bytes as a table on disk, a pack in
// place, an index that never touches the disk, and a complete table whenever the header is
// flushed.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>

#include "kf/unique_fd.h"
#include "table_fixture.h"

namespace kf::test {
namespace {

std::string DescriptorBytes(int fd) {
    std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return bytes;
}

class MemoryTableTest : public TableTest {
  protected:
    void OpenInMemory(TTzDbf& t) {
        SetUpAccountTable(t, "data.dbf");
        t.SetDbfDescriptor(memory.get());
        t.SetActive(true);
        ASSERT_TRUE(t.Active());
        ASSERT_TRUE(t.SetEncrypt(EncryptProc, DecryptProc));
    }

    // The same changes on a table: three accounts, the second deleted, the third renamed.
    void Change(TTzDbf& t) {
        AddAccount(t, "ann", "github");
        AddAccount(t, "bob", "yahoo");
        AddAccount(t, "cy", "hotmail");
        ASSERT_TRUE(t.Go(2));
        ASSERT_TRUE(t.DeleteRec());
        ASSERT_TRUE(t.Go(3));
        ASSERT_TRUE(t.SetCField("username", "cyd"));
        ASSERT_TRUE(t.Replace());
    }

    UniqueFd memory{::memfd_create("data.dbf", MFD_CLOEXEC)};
};

TEST_F(MemoryTableTest, HoldsTheBytesATableOnDiskHoldsAndNeverWritesTheDisk) {
    TTzDbf onDisk("misdatos"), inMemory("inmemory");
    OpenProgramTable(onDisk);
    Change(onDisk);
    onDisk.SetActive(false);

    OpenInMemory(inMemory);
    Change(inMemory);
    ASSERT_TRUE(inMemory.FlushHeader());
    EXPECT_EQ(DescriptorBytes(memory.get()), Bytes());
    inMemory.SetActive(false);
    EXPECT_EQ(DescriptorBytes(memory.get()), Bytes());
    // The name was only a name: the one file in the folder is the table made on disk.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MemoryTableTest, FlushedHeaderCountsEveryRecordAndEndsTheTable) {
    TTzDbf t("misdatos");
    OpenInMemory(t);
    AddAccount(t, "ann", "github");
    AddAccount(t, "bob", "yahoo");
    ASSERT_TRUE(t.FlushHeader());
    const std::string bytes = DescriptorBytes(memory.get());
    ASSERT_EQ(bytes.size(), 257u + 2 * 312 + 1);
    EXPECT_EQ(U32At(bytes, 4), 2u);
    EXPECT_EQ(bytes.back(), '\x1A');
}

TEST_F(MemoryTableTest, PacksInPlaceToTheBytesOfAPackOnDisk) {
    TTzDbf onDisk("misdatos"), inMemory("inmemory");
    OpenProgramTable(onDisk);
    Change(onDisk);
    ASSERT_TRUE(onDisk.Pack());
    onDisk.SetActive(false);

    OpenInMemory(inMemory);
    Change(inMemory);
    ASSERT_TRUE(inMemory.Pack());
    EXPECT_EQ(inMemory.RecCount(), 2);
    EXPECT_EQ(DescriptorBytes(memory.get()), Bytes());
    EXPECT_EQ(Trimmed(inMemory.GetCField("username")), "ann");
    ASSERT_TRUE(inMemory.Go(2));
    EXPECT_EQ(Trimmed(inMemory.GetCField("username")), "cyd");
}

TEST_F(MemoryTableTest, PackOfOnlyDeletedRecordsLeavesTheEmptyTable) {
    TTzDbf t("misdatos");
    OpenInMemory(t);
    AddAccount(t, "ann", "github");
    ASSERT_TRUE(t.DeleteRec());
    ASSERT_TRUE(t.Pack());
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(DescriptorBytes(memory.get()).size(), 258u);
}

TEST_F(MemoryTableTest, IndexLivesInMemoryAndKeepsTheOrderThroughChanges) {
    TTzDbf t("misdatos");
    OpenInMemory(t);
    AddAccount(t, "zed", "yahoo");
    AddAccount(t, "amy", "github");
    const std::string index = dir.file("index.ndx");
    ASSERT_TRUE(t.IndexOn("service + username", index));
    EXPECT_FALSE(std::filesystem::exists(index));
    AddAccount(t, "bea", "github");
    ASSERT_TRUE(t.GoTop());
    std::vector<std::string> users;
    for (; !t.Eof(); t.Skip()) users.push_back(Trimmed(t.GetCField("username")));
    EXPECT_EQ(users, (std::vector<std::string>{"amy", "bea", "zed"}));
    ASSERT_TRUE(t.GoTop());
    ASSERT_TRUE(t.DeleteRec());
    ASSERT_TRUE(t.Pack());
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(Trimmed(t.GetCField("username")), "bea");
    EXPECT_FALSE(std::filesystem::exists(index));
    EXPECT_TRUE(errors.empty());
}

TEST_F(MemoryTableTest, EveryChangeIsToldOnceItSucceeded) {
    TTzDbf t("misdatos");
    OpenInMemory(t);
    int stored = 0;
    t.OnStored = [&stored] { ++stored; };
    AddAccount(t, "ann", "github");  // an append and a replace
    ASSERT_TRUE(t.DeleteRec());
    ASSERT_TRUE(t.RecallRec());
    t.DeleteCurrent();
    ASSERT_TRUE(t.Pack());
    EXPECT_EQ(stored, 6);
    ASSERT_TRUE(t.GoTop());
    ASSERT_TRUE(t.SetCField("username", "x"));
    EXPECT_EQ(stored, 6);
    {
        dbf::TrapSuspender quiet;
        EXPECT_FALSE(t.Replace());  // an empty table
    }
    EXPECT_EQ(stored, 6);
}

TEST_F(MemoryTableTest, ForeignBytesAreRefusedAsAFileWouldBe) {
    ASSERT_EQ(::write(memory.get(), "not a table at all, not at all, no", 34), 34);
    TTzDbf t("misdatos");
    SetUpAccountTable(t, "data.dbf");
    t.SetDbfDescriptor(memory.get());
    t.SetActive(true);
    EXPECT_FALSE(t.Active());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, dbf::kErrNotDbf);
}

}  // namespace
}  // namespace kf::test
