#include "kf/list_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "file_mode.h"
#include "kf/record_scrambler.h"
#include "kf/seal_errors.h"
#include "seal_test_support.h"
#include "secret_search.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

const std::string kUser = "jane.doe@example.com";
const std::string kPassword = "Hunter2!Secret";
const std::string kNote = "recovery code 5521";
const std::vector<std::string> kSecrets = {kUser, kPassword, kNote};

// A record as the table stores it: the fields scrambled, after a live record's flag.
std::string AccountRecord() {
    std::vector<std::uint8_t> record(311, ' ');
    std::copy(kUser.begin(), kUser.end(), record.begin());
    std::copy(kPassword.begin(), kPassword.end(), record.begin() + 30);
    std::copy(kNote.begin(), kNote.end(), record.begin() + 111);
    EncryptProc(record.data(), record.size());
    return " " + std::string(record.begin(), record.end());
}

std::string MemoryBytes(const TListStore& store) {
    std::string bytes(static_cast<std::size_t>(::lseek(store.Descriptor(), 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(store.Descriptor(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    return bytes;
}

void PutTable(TListStore& store, const std::string& bytes) {
    ASSERT_EQ(::ftruncate(store.Descriptor(), 0), 0);
    ASSERT_EQ(::pwrite(store.Descriptor(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
}

class ListStoreTest : public ::testing::Test {
  protected:
    std::string Folder() const { return dir.path().string(); }
    std::string File(const char* name) const { return dir.file(name); }
    bool Exists(const char* name) const { return fs::exists(File(name)); }

    // A sealed list in the folder holding the account record.
    void SealedList(const std::string& password = "open sesame") {
        TListStore store(Folder(), kQuickKdf);
        PutTable(store, table);
        store.SealWith(password);
    }

    TempDir dir;
    const std::string table = "HEADER" + AccountRecord() + "\x1a";
};

TEST_F(ListStoreTest, NewListStartsEmptyAndCommitsAPlainTable) {
    TListStore store(Folder(), kQuickKdf);
    EXPECT_FALSE(store.Locked());
    EXPECT_FALSE(store.Sealed());
    EXPECT_EQ(MemoryBytes(store), "");
    PutTable(store, table);
    store.Commit();
    EXPECT_EQ(ReadFileBytes(File("data.dbf")), table);
    EXPECT_EQ(ModeOf(File("data.dbf")), 0600u);
    EXPECT_EQ(store.DiskFile(), File("data.dbf"));
}

TEST_F(ListStoreTest, SealedListHoldsNoSecretAndOpensOnlyWithItsPassword) {
    SealedList();
    EXPECT_FALSE(Exists("data.dbf"));
    EXPECT_EQ(ModeOf(File("data.seal")), 0600u);
    EXPECT_EQ(FilesHoldingSecrets({dir.path()}, kSecrets), std::vector<std::string>{});

    const std::string onDisk = ReadFileBytes(File("data.seal"));
    TListStore store(Folder(), kQuickKdf);
    EXPECT_TRUE(store.Locked());
    EXPECT_THROW(store.Unlock("open sesamE"), EWrongAccessPassword);
    EXPECT_TRUE(store.Locked());
    store.Unlock("open sesame");
    EXPECT_FALSE(store.Locked());
    EXPECT_TRUE(store.Sealed());
    EXPECT_EQ(MemoryBytes(store), table);
    EXPECT_EQ(ReadFileBytes(File("data.seal")), onDisk);
    EXPECT_EQ(store.DiskFile(), File("data.seal"));
}

TEST_F(ListStoreTest, EachCommitSealsAfreshUnderTheSameKey) {
    SealedList();
    const std::string first = ReadFileBytes(File("data.seal"));
    TListStore store(Folder(), kQuickKdf);
    store.Unlock("open sesame");
    store.Commit();
    const std::string second = ReadFileBytes(File("data.seal"));
    EXPECT_EQ(second.substr(0, 40), first.substr(0, 40));    // the salt stays
    EXPECT_NE(second.substr(40, 24), first.substr(40, 24));  // the nonce does not
}

TEST_F(ListStoreTest, ChangingThePasswordSealsWithANewSalt) {
    SealedList();
    const std::string before = ReadFileBytes(File("data.seal"));
    {
        TListStore store(Folder(), kQuickKdf);
        store.Unlock("open sesame");
        store.SealWith("new words");
    }
    EXPECT_NE(ReadFileBytes(File("data.seal")).substr(24, 16), before.substr(24, 16));
    TListStore store(Folder(), kQuickKdf);
    EXPECT_THROW(store.Unlock("open sesame"), EWrongAccessPassword);
    store.Unlock("new words");
    EXPECT_EQ(MemoryBytes(store), table);
}

TEST_F(ListStoreTest, UnsealingGivesBackThePlainTableAndRemovesTheSealedOne) {
    SealedList();
    {
        TListStore store(Folder(), kQuickKdf);
        store.Unlock("open sesame");
        store.Unseal();
        EXPECT_FALSE(store.Sealed());
    }
    EXPECT_FALSE(Exists("data.seal"));
    EXPECT_EQ(ReadFileBytes(File("data.dbf")), table);
    TListStore store(Folder(), kQuickKdf);
    EXPECT_FALSE(store.Locked());
    EXPECT_EQ(MemoryBytes(store), table);
}

// The backup's table under a password, or nothing when that password does not open it.
std::optional<std::string> BackupUnder(const std::string& path, const std::string& password) {
    const std::string file = ReadFileBytes(path);
    const TSealHeader header = CheckSealedList(AsBytes(file), path);
    try {
        return std::string(
            UnsealList(AsBytes(file), TSealKey(password, header.salt, header.kdf)).text());
    } catch (const EWrongAccessPassword&) {
        return std::nullopt;
    }
}

TEST_F(ListStoreTest, BackupFollowsTheListsFormAndKey) {
    const std::string oldTable = "OLD" + AccountRecord();
    WriteFileBytes(File("data.old"), oldTable);
    SealedList("first");
    EXPECT_EQ(FilesHoldingSecrets({dir.path()}, kSecrets), std::vector<std::string>{});
    EXPECT_EQ(BackupUnder(File("data.old"), "first"), oldTable);
    EXPECT_EQ(ModeOf(File("data.old")), 0600u);
    {
        TListStore store(Folder(), kQuickKdf);
        store.Unlock("first");
        store.SealWith("second");
    }
    EXPECT_EQ(BackupUnder(File("data.old"), "first"), std::nullopt);
    EXPECT_EQ(BackupUnder(File("data.old"), "second"), oldTable);
    {
        TListStore store(Folder(), kQuickKdf);
        store.Unlock("second");
        store.Unseal();
    }
    EXPECT_EQ(ReadFileBytes(File("data.old")), oldTable);
}

TEST_F(ListStoreTest, BackupNoKeyOpensIsRemoved) {
    SealedList("first");
    fs::copy_file(File("data.seal"), File("data.old"));
    {
        TListStore store(Folder(), kQuickKdf);
        store.Unlock("first");
        store.SealWith("second");
        store.SealWith("third");
    }
    EXPECT_EQ(BackupUnder(File("data.old"), "third"), table);
    WriteFileBytes(File("data.seal.other"), ReadFileBytes(File("data.seal")));
    {
        TListStore store(Folder(), kQuickKdf);
        store.Unlock("third");
        fs::copy_file(File("data.seal.other"), File("data.old"),
                      fs::copy_options::overwrite_existing);
        // Sealed under a key the store no longer has once it turns plain: still "third".
        std::string other = ReadFileBytes(File("data.old"));
        other[30] ^= 1;
        Resum(other);
        WriteFileBytes(File("data.old"), other);
        store.Unseal();
    }
    EXPECT_FALSE(Exists("data.old"));
}

TEST_F(ListStoreTest, SealedListWinsOverAPlainTableBesideIt) {
    SealedList();
    WriteFileBytes(File("data.dbf"), "a stale plain table");
    TListStore store(Folder(), kQuickKdf);
    EXPECT_TRUE(store.Locked());
    EXPECT_TRUE(store.PlainBeside());
    store.Unlock("open sesame");
    EXPECT_EQ(MemoryBytes(store), table);
    EXPECT_TRUE(Exists("data.dbf"));
    store.Commit();
    EXPECT_FALSE(Exists("data.dbf"));
    EXPECT_FALSE(store.PlainBeside());
}

TEST_F(ListStoreTest, SealedListIsKnownByItsHeaderUnderAnyName) {
    SealedList();
    fs::rename(File("data.seal"), File("data.dbf"));
    TListStore store(Folder(), kQuickKdf);
    ASSERT_TRUE(store.Locked());
    store.Unlock("open sesame");
    store.Commit();
    EXPECT_TRUE(Exists("data.seal"));
    EXPECT_FALSE(Exists("data.dbf"));
}

TEST_F(ListStoreTest, DamagedListIsRefusedAndLeftAsItWas) {
    SealedList();
    std::string damaged = ReadFileBytes(File("data.seal"));
    damaged[100] ^= 1;
    WriteFileBytes(File("data.seal"), damaged);
    EXPECT_THROW(TListStore(Folder(), kQuickKdf), ESealedListDamaged);
    EXPECT_EQ(ReadFileBytes(File("data.seal")), damaged);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace kf::test
