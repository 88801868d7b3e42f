/*
 * Builds index files with NdxIndex::Build and checks each result two ways: through the byte-level
 * checker and by walking the returned index. The tests pin the header of the account index and the
 * block counts that come from packing full leaves level by level. They also cover unique-key
 * handling and the refusals for key definitions the header cannot describe. Finally they check how
 * a build treats disk space and an existing file: the target is replaced only by a finished file,
 * which keeps the old file's permissions.
 */
#include <gtest/gtest.h>

#include "kf/ndx_errors.h"
#include "kf/ndx_index.h"
#include "ndx_checker.h"
#include "ndx_test_support.h"

namespace kf {
namespace {

using test::Bytes;
using test::CheckNdxFile;
using test::NdxItem;
using test::TempDir;

// Pads each part to 30 characters so the pair forms the 60-byte "service + username" key; each
// part must be at most 30 characters long.
std::string Key60(const std::string& service, const std::string& user) {
    return service + std::string(30 - service.size(), ' ') + user +
           std::string(30 - user.size(), ' ');
}

// A 60-byte character key on "service + username" that allows duplicate keys.
NdxKeyDef AccountKey() {
    return {"service + username", 'C', 60, false};
}

TEST(NdxBuild, HeaderOfTheAccountIndex) {
    TempDir dir;
    std::vector<NdxItem> items = {{Key60("mail", "bob"), 1}, {Key60("bank", "ann"), 2}};
    NdxIndex::Build(dir.file("index.ndx"), AccountKey(), test::EntriesOf(items, 60));
    auto c = CheckNdxFile(dir.path() / "index.ndx");
    test::ExpectAccountHeader(c);
    // Two entries fit in one leaf, so block 1 is a leaf that is also the root, and the file is the
    // header block plus that leaf: 2 × 512 = 1024 bytes.
    EXPECT_EQ(c.root, 1u);
    EXPECT_EQ(c.blockCount, 2u);
    EXPECT_EQ(c.entries, test::Sorted(items));
    std::string bytes = test::ReadFileBytes(dir.path() / "index.ndx");
    EXPECT_EQ(bytes.size(), 1024u);
    // Header byte 8 must be zero, and so must everything from the end of the 100-byte expression
    // area (bytes 24 to 123) to the end of the header block.
    EXPECT_EQ(bytes.substr(8, 1), std::string(1, '\0'));
    EXPECT_EQ(bytes.substr(124, 388), std::string(388, '\0'));
}

// Full leaves of seven, inner levels of up to eight children above them.
TEST(NdxBuild, FullLeavesAndLevelsUpToOneRoot) {
    struct Case {
        std::size_t count, blocks, depth;
    };
    // With 7 keys per 60-byte leaf and up to 8 children per inner node, 57 entries need 9 leaves,
    // 2 inner nodes, a root and the header: 13 blocks at depth 2. 449 entries need 65 leaves, then
    // 9 and 2 inner nodes, a root and the header: 78 blocks. Zero entries still write an empty
    // root leaf.
    const Case cases[] = {{0, 2, 0},    {1, 2, 0},      {7, 2, 0},     {8, 4, 1},
                          {56, 10, 1},  {57, 13, 2},    {63, 13, 2},   {64, 14, 2},
                          {449, 78, 3}, {2000, 329, 3}, {3000, 492, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TempDir dir;
        std::vector<NdxItem> items;
        for (std::size_t i = 0; i < c.count; ++i)
            items.push_back({Key60("s" + std::to_string(i * 7919 % 101), std::to_string(i % 13)),
                             static_cast<std::uint32_t>(i + 1)});
        auto index = NdxIndex::Build(dir.file("x.ndx"), AccountKey(), test::EntriesOf(items, 60));
        auto check = CheckNdxFile(dir.path() / "x.ndx");
        EXPECT_EQ(check.error, "");
        EXPECT_EQ(check.blockCount, c.blocks);
        // Every case expects the root in the last block of the file.
        EXPECT_EQ(check.root, c.blocks - 1);
        EXPECT_EQ(check.depth, c.depth);
        EXPECT_EQ(check.entries, test::Sorted(items));
        EXPECT_EQ(test::Forward(*index), test::RecNos(test::Sorted(items)));
        EXPECT_EQ(test::Backward(*index), test::RecNos(test::Sorted(items)));
    }
}

TEST(NdxBuild, UniqueKeepsTheFirstEntryOfEachKey) {
    TempDir dir;
    // In unique mode the first entry added for a key is kept: "b" keeps record 1 and "a" record 2,
    // and an insert of a key already present returns false.
    std::vector<NdxItem> items = {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"c", 5}};
    auto index = NdxIndex::Build(dir.file("u.ndx"), {"k", 'C', 1, true}, test::EntriesOf(items, 1));
    auto c = CheckNdxFile(dir.path() / "u.ndx");
    EXPECT_EQ(c.unique, 1u);
    EXPECT_EQ(c.entries, (std::vector<NdxItem>{{"a", 2}, {"b", 1}, {"c", 5}}));
    EXPECT_FALSE(index->Insert(Bytes("c"), 9));
    EXPECT_TRUE(index->Insert(Bytes("d"), 9));
    EXPECT_EQ(test::Forward(*index), (std::vector<std::uint32_t>{2, 1, 5, 9}));
}

TEST(NdxBuild, NumericKeysWriteKeyTypeOne) {
    TempDir dir;
    NdxIndex::Build(dir.file("n.ndx"), {"amount", 'N', 8, false}, NdxEntries(8));
    auto c = CheckNdxFile(dir.path() / "n.ndx");
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.letter, 'N');
    EXPECT_EQ(c.keyType, 1u);
    // Entry length is the key plus 8 bytes rounded up to a multiple of 4: (8 + 11) / 4 * 4 = 16,
    // and 504 / 16 = 31 keys per node.
    EXPECT_EQ(c.entryLength, 16u);
    EXPECT_EQ(c.maxKeys, 31u);
}

TEST(NdxBuild, RefusesWhatTheHeaderCannotDescribe) {
    struct Case {
        NdxKeyDef keyDef;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"k", 'C', 0, false}, 266, "Incorrect key length: Must be 1 to 100."},
        {{"k", 'C', 101, false}, 266, "Incorrect key length: Must be 1 to 100."},
        {{"k", 'L', 1, false}, 254, "Wrong parser return type"},
        {{std::string(101, 'k'), 'C', 1, false}, 300, "Expression length exceeds 100 bytes"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        try {
            NdxIndex::Build(dir.file("e.ndx"), c.keyDef, NdxEntries(c.keyDef.keyLength));
            ADD_FAILURE();
        } catch (const EIndexError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.message(), c.message);
        }
        // Each refused definition must leave no file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "e.ndx"));
    }
}

TEST(NdxBuild, FileThatCannotBeCreated) {
    TempDir dir;
    // The missing directories make creation fail; the message appends the name directly after
    // "File not open" with no separator.
    std::string name = dir.file("no/such/x.ndx");
    try {
        NdxIndex::Build(name, AccountKey(), NdxEntries(60));
        FAIL();
    } catch (const EIndexFileError& e) {
        EXPECT_EQ(e.Code(), 221);
        EXPECT_EQ(e.message(), "File not open" + name);
    }
}

// The new file takes the old one's place only when complete: a failed build leaves it as it
// was, and an index still open on it reads on after a build replaced it.
TEST(NdxBuild, ABuildReplacesTheOldFileOnlyWhenComplete) {
    TempDir dir;
    std::vector<NdxItem> items, fewer;
    for (std::uint32_t i = 1; i <= 100; ++i) items.push_back({Key60("s", std::to_string(i)), i});
    fewer.assign(items.begin(), items.begin() + 10);
    const std::string name = dir.file("r.ndx");
    auto old = NdxIndex::Build(name, AccountKey(), test::EntriesOf(items, 60));
    NdxOptions full;
    // A free-space callback reporting zero bytes makes this build fail while the existing file is
    // still in place.
    full.freeSpace = [](const std::string&) { return std::uint64_t(0); };
    EXPECT_THROW(NdxIndex::Build(name, AccountKey(), test::EntriesOf(fewer, 60), full),
                 EIndexDiskFull);
    EXPECT_EQ(CheckNdxFile(name).entries, test::Sorted(items));
    // Only the original file remains in the directory, so the failed build left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    namespace fs = std::filesystem;
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto now = NdxIndex::Build(name, AccountKey(), test::EntriesOf(fewer, 60));
    EXPECT_EQ(CheckNdxFile(name).entries, test::Sorted(fewer));
    // The replacement keeps the old file's permissions.
    EXPECT_EQ(fs::status(name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The index opened before the rebuild still reads all 100 original entries, while the new one
    // reads the 10 of the replacement.
    EXPECT_EQ(test::Forward(*old), test::RecNos(test::Sorted(items)));
    EXPECT_EQ(test::Forward(*now), test::RecNos(test::Sorted(fewer)));
}

TEST(NdxBuild, TooLittleDiskSpaceFailsBeforeWriting) {
    TempDir dir;
    std::vector<NdxItem> items;
    for (std::uint32_t i = 1; i <= 100; ++i) items.push_back({Key60("s", std::to_string(i)), i});
    NdxOptions options;
    options.freeSpace = [](const std::string&) { return std::uint64_t(4096); };
    try {
        NdxIndex::Build(dir.file("d.ndx"), AccountKey(), test::EntriesOf(items, 60), options);
        FAIL();
    } catch (const EIndexDiskFull& e) {
        // 15 leaves, 2 inner nodes, a root and the header.
        EXPECT_EQ(e.Code(), 227);
        // 100 entries fill 15 leaves (14 × 7 = 98), under 2 inner nodes and a root; with the
        // header that is 19 blocks, 9728 bytes, reported rounded up as 10 KB, while 4096 free
        // bytes show as 4 KB.
        EXPECT_EQ(e.message(), "Not enough disk space for the index: 4 KB free, 10 KB needed");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "d.ndx"));
    // Exactly 19 × 512 bytes free is enough, so the space required equals the size of the finished
    // file.
    options.freeSpace = [](const std::string&) { return std::uint64_t(19 * 512); };
    NdxIndex::Build(dir.file("d.ndx"), AccountKey(), test::EntriesOf(items, 60), options);
    EXPECT_EQ(CheckNdxFile(dir.path() / "d.ndx").error, "");
}

TEST(NdxBuild, ReplacesAnOldFile) {
    TempDir dir;
    test::WriteFileBytes(dir.path() / "i.ndx", std::string(100000, 'x'));
    // Building over a 100000-byte file leaves only the 1024 bytes of an empty index, so no old
    // bytes trail the new tree.
    NdxIndex::Build(dir.file("i.ndx"), AccountKey(), NdxEntries(60));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "i.ndx"), 1024u);
}

}  // namespace
}  // namespace kf
