#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "file_size_cap.h"
#include "kf/ndx_errors.h"
#include "kf/ndx_index.h"
#include "ndx_checker.h"
#include "ndx_test_support.h"

namespace kf {
namespace {

using test::Bytes;
using test::CheckNdxFile;
using test::FileSizeCap;
using test::NdxItem;
using test::TempDir;

// Keys from a small alphabet, so equal keys are common.
std::string RandomKey(std::mt19937& rng, std::size_t length) {
    std::string key(length, ' ');
    std::size_t used = std::min<std::size_t>(length, 3);
    for (std::size_t i = 0; i < used; ++i) key[i] = static_cast<char>('a' + rng() % 4);
    return key;
}

struct TreeCase {
    std::size_t keyLength;
    std::size_t initial;
};

class NdxTreeRandom : public ::testing::TestWithParam<TreeCase> {};

// Inserts and removals in random mixes, growing and then shrinking the tree; after every
// batch the file must be a valid tree holding exactly the expected entries.
TEST_P(NdxTreeRandom, StaysAValidTreeThroughInsertsAndRemovals) {
    const TreeCase tc = GetParam();
    std::mt19937 rng(static_cast<unsigned>(tc.keyLength * 1000 + tc.initial));
    TempDir dir;
    std::string file = dir.file("t.ndx");
    std::vector<NdxItem> live;
    std::uint32_t nextRec = 1;
    for (; nextRec <= tc.initial; ++nextRec)
        live.push_back({RandomKey(rng, tc.keyLength), nextRec});
    auto index =
        NdxIndex::Build(file, {"k", 'C', tc.keyLength, false}, test::EntriesOf(live, tc.keyLength));

    const int batches = 24;
    for (int batch = 0; batch < batches; ++batch) {
        // First half of the run mostly grows the tree, the second half empties it.
        int insertPercent = batch < batches / 2 ? 70 : 25;
        for (int op = 0; op < 60; ++op) {
            if (live.empty() || static_cast<int>(rng() % 100) < insertPercent) {
                NdxItem item{RandomKey(rng, tc.keyLength), nextRec++};
                ASSERT_TRUE(index->Insert(Bytes(item.first), item.second));
                live.push_back(item);
            } else {
                std::size_t at = rng() % live.size();
                ASSERT_TRUE(index->Remove(Bytes(live[at].first), live[at].second));
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        EXPECT_FALSE(index->Remove(Bytes(RandomKey(rng, tc.keyLength)), nextRec + 1));
        auto check = CheckNdxFile(file);
        ASSERT_EQ(check.error, "") << "batch " << batch;
        ASSERT_EQ(check.entries, test::Sorted(live)) << "batch " << batch;
        ASSERT_EQ(test::Forward(*index), test::RecNos(test::Sorted(live)));
        ASSERT_EQ(test::Backward(*index), test::RecNos(test::Sorted(live)));
    }
    // Whatever is left can be read back from the file alone.
    index.reset();
    auto reopened = NdxIndex::Open(file);
    EXPECT_EQ(test::Forward(*reopened), test::RecNos(test::Sorted(live)));
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, NdxTreeRandom,
                         ::testing::Values(TreeCase{60, 0}, TreeCase{60, 500}, TreeCase{60, 300},
                                           TreeCase{100, 200}, TreeCase{1, 100}, TreeCase{13, 0}),
                         [](const ::testing::TestParamInfo<TreeCase>& info) {
                             return "Key" + std::to_string(info.param.keyLength) + "From" +
                                    std::to_string(info.param.initial);
                         });

TEST(NdxTree, RemovingEverythingLeavesAnEmptyRootLeaf) {
    TempDir dir;
    std::vector<NdxItem> items;
    for (std::uint32_t i = 1; i <= 300; ++i)
        items.push_back({std::to_string(1000 + i * 7 % 300), i});
    auto index =
        NdxIndex::Build(dir.file("e.ndx"), {"k", 'C', 4, false}, test::EntriesOf(items, 4));
    for (const auto& [key, recNo] : items) ASSERT_TRUE(index->Remove(Bytes(key), recNo));
    auto check = CheckNdxFile(dir.path() / "e.ndx");
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.depth, 0u);
    EXPECT_TRUE(check.entries.empty());
    EXPECT_EQ(index->First(), 0u);
    EXPECT_EQ(index->Last(), 0u);
    ASSERT_TRUE(index->Insert(Bytes("0042"), 42));
    EXPECT_EQ(test::Forward(*index), std::vector<std::uint32_t>{42});
}

// The position follows the entry it stands on through changes to the tree around it.
TEST(NdxTree, NavigationContinuesAfterChanges) {
    TempDir dir;
    std::vector<NdxItem> items;
    for (std::uint32_t i = 1; i <= 200; ++i) items.push_back({std::to_string(1000 + i), i});
    auto index =
        NdxIndex::Build(dir.file("n.ndx"), {"k", 'C', 4, false}, test::EntriesOf(items, 4));

    EXPECT_EQ(index->Seek(Bytes("1100")), 100u);
    // Removing the entry under the position: next and previous are its neighbours.
    ASSERT_TRUE(index->Remove(Bytes("1100"), 100));
    EXPECT_EQ(index->Next(), 101u);
    EXPECT_EQ(index->Seek(Bytes("1050")), 50u);
    ASSERT_TRUE(index->Remove(Bytes("1050"), 50));
    EXPECT_EQ(index->Prev(), 49u);
    // Inserting around the position, with splits: the walk goes on in order.
    for (std::uint32_t i = 0; i < 40; ++i) ASSERT_TRUE(index->Insert(Bytes("1049"), 300 + i));
    EXPECT_EQ(index->Next(), 300u);
    EXPECT_EQ(index->Prev(), 49u);

    EXPECT_EQ(index->Seek(Bytes("1150")), 150u);
    EXPECT_EQ(index->Seek(Bytes("9999")), 0u);
    EXPECT_EQ(index->CurrentKey(), nullptr);
    EXPECT_EQ(index->Prev(), 200u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(index->CurrentKey()), 4), "1200");

    EXPECT_EQ(index->First(), 1u);
    EXPECT_EQ(index->Prev(), 0u);
    EXPECT_EQ(index->Next(), 1u);
    EXPECT_EQ(index->Last(), 200u);
    EXPECT_EQ(index->Next(), 0u);
    EXPECT_EQ(index->Next(), 0u);
    EXPECT_EQ(index->Prev(), 200u);
}

// Stepping from a (key, record) pair, present or not, wherever the position stands.
TEST(NdxTree, AfterAndBeforeAnyPair) {
    TempDir dir;
    std::vector<NdxItem> items;
    for (std::uint32_t i = 1; i <= 100; ++i) items.push_back({i % 2 ? "bb" : "dd", i});
    auto index =
        NdxIndex::Build(dir.file("a.ndx"), {"k", 'C', 2, false}, test::EntriesOf(items, 2));
    struct Case {
        const char* key;
        std::uint32_t recNo, after, before;
    };
    const Case cases[] = {
        {"bb", 1, 3, 0},     {"bb", 2, 3, 1},   {"bb", 99, 2, 97},  {"bb", 500, 2, 99},
        {"aa", 7, 1, 0},     {"cc", 1, 2, 99},  {"dd", 2, 4, 99},   {"dd", 100, 0, 98},
        {"dd", 101, 0, 100}, {"zz", 1, 0, 100}, {"dd", 51, 52, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.recNo));
        index->Last();
        EXPECT_EQ(index->After(Bytes(c.key), c.recNo), c.after);
        EXPECT_EQ(index->Before(Bytes(c.key), c.recNo), c.before);
        EXPECT_EQ(index->After(Bytes(c.key), c.recNo), c.after);
    }
}

// Whichever insert meets the full disk, and however far its splits would reach, it fails
// as a whole: the file keeps every entry it had.
TEST(NdxTree, AFullDiskFailsAnInsertWithoutLosingAnEntry) {
    for (std::uintmax_t room = 8; room <= 80; room += 3) {
        SCOPED_TRACE("room for " + std::to_string(room) + " blocks");
        TempDir dir;
        std::string file = dir.file("f.ndx");
        std::mt19937 rng(static_cast<unsigned>(room));
        std::vector<NdxItem> live;
        std::uint32_t nextRec = 1;
        for (; nextRec <= 300; ++nextRec) live.push_back({RandomKey(rng, 60), nextRec});
        auto index = NdxIndex::Build(file, {"k", 'C', 60, false}, test::EntriesOf(live, 60));
        {
            FileSizeCap cap(std::filesystem::file_size(file) + room * 512);
            bool failed = false;
            while (!failed) {
                NdxItem item{RandomKey(rng, 60), nextRec++};
                try {
                    ASSERT_TRUE(index->Insert(Bytes(item.first), item.second));
                    live.push_back(item);
                } catch (const EIndexIoError& e) {
                    EXPECT_EQ(e.Code(), 101);
                    failed = true;
                }
            }
            auto check = CheckNdxFile(file);
            ASSERT_EQ(check.error, "");
            ASSERT_EQ(check.entries, test::Sorted(live));
            ASSERT_EQ(test::Forward(*index), test::RecNos(test::Sorted(live)));
        }
        // With room again the index takes entries as before.
        NdxItem item{RandomKey(rng, 60), nextRec};
        ASSERT_TRUE(index->Insert(Bytes(item.first), item.second));
        live.push_back(item);
        ASSERT_EQ(CheckNdxFile(file).entries, test::Sorted(live));
    }
}

}  // namespace
}  // namespace kf
