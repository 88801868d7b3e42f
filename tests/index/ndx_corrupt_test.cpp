/*
 * Damages a valid index file in chosen places and opens the result. Each damage must be reported
 * as EIndexCorrupt with code 222, the file name and a specific detail. Random damage must end only
 * in success or that error. Each case starts from a fresh copy of the same good bytes, and
 * Exercise drives opening, both walks, inserts and removals. Damage that shows up only deep in a
 * walk or during a split is therefore reached as well.
 */
#include <gtest/gtest.h>

#include "kf/ndx_errors.h"
#include "kf/ndx_index.h"
#include "ndx_test_support.h"
#include "temp_dir.h"

namespace kf {
namespace {

using test::TempDir;

// Writes v little-endian at offset at, the layout the index header and nodes use.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

std::string Key(std::uint32_t i) {
    // Only 26 distinct keys among 100 records, so most keys occur several times.
    return std::string(60, char('A' + i % 26));
}

// A valid three-level index of 100 entries to damage.
std::string GoodFile(const TempDir& dir) {
    std::vector<test::NdxItem> items;
    for (std::uint32_t i = 1; i <= 100; ++i) items.push_back({Key(i), i});
    NdxIndex::Build(dir.file("good.ndx"), {"k", 'C', 60, false}, test::EntriesOf(items, 60));
    return test::ReadFileBytes(dir.path() / "good.ndx");
}

// Opens the file and walks it both ways, inserting and removing on the way: every damage
// must end in EIndexCorrupt, never in a crash or an endless walk.
void Exercise(const std::string& file) {
    auto index = NdxIndex::Open(file);
    for (std::uint32_t r = index->First(); r != 0; r = index->Next()) {
    }
    for (std::uint32_t r = index->Last(); r != 0; r = index->Prev()) {
    }
    // Sixty entries under one key force splits through nodes that may be damaged.
    for (std::uint32_t i = 0; i < 60; ++i) index->Insert(test::Bytes(Key(12)), 500 + i);
    for (std::uint32_t i = 1; i <= 100; ++i) index->Remove(test::Bytes(Key(i)), i);
}

TEST(NdxCorrupt, DamagedFilesAreRefusedWithAClearError) {
    TempDir dir;
    const std::string good = GoodFile(dir);
    // Reads only the low byte of the root number; the good file has 19 blocks, so the root number
    // fits in that byte.
    const std::uint32_t root = test::Bytes(good)[0];
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* detail;
    };
    // root * 512 + 4 is the root's first child pointer, and each further entry lies 68 bytes on;
    // header bytes 9, 12, 14, 16 and 18 are the type letter, key length, keys per node, key type
    // and entry length.
    const Case cases[] = {
        {"empty file", [](std::string& b) { b.clear(); }, "file too short"},
        {"header only", [](std::string& b) { b.resize(512); }, "file too short"},
        {"key length 0", [](std::string& b) { b[12] = 0; }, "key length"},
        {"wrong entry length", [](std::string& b) { b[18] = 9; }, "entry length"},
        {"wrong keys per node", [](std::string& b) { b[14] = 99; }, "keys per node"},
        {"type letter", [](std::string& b) { b[9] = 'X'; }, "key type letter"},
        {"key type", [](std::string& b) { b[16] = 1; }, "key type"},
        {"root past the end", [](std::string& b) { Put32(b, 0, 9999); }, "root block"},
        {"root is the header", [](std::string& b) { Put32(b, 0, 0); }, "root block"},
        {"block count past the end", [](std::string& b) { Put32(b, 4, 9999); }, "block count"},
        {"too many keys", [root](std::string& b) { Put32(b, root * 512, 400); }, "too many keys"},
        {"child past the end", [root](std::string& b) { Put32(b, root * 512 + 4, 777); },
         "out of range"},
        {"cycle on the leftmost path",
         [root](std::string& b) {
             // Points the root's first child back at the root, so descending the leftmost path
             // would loop without a depth limit.
             std::uint32_t child = test::Bytes(b)[root * 512 + 4];
             Put32(b, child * 512 + 4, root);
         },
         "deeper than any index"},
        {"cycle further right",
         [root](std::string& b) {
             std::uint32_t child = test::Bytes(b)[root * 512 + 4 + 68];
             Put32(b, child * 512 + 4, root);
         },
         "depth"},
        {"leaf above the leaf level",
         [root](std::string& b) {
             std::uint32_t child = test::Bytes(b)[root * 512 + 4 + 68];
             // Zeroing the first child pointer of the root's second child makes that inner node
             // read as a leaf one level above the real leaves.
             Put32(b, child * 512 + 4, 0);
         },
         "depth"},
        {"node pointing to itself", [root](std::string& b) { Put32(b, root * 512 + 4, root); },
         "deeper than any index"},
        {"one subtree under two keys",
         [root](std::string& b) {
             std::uint32_t first = test::Bytes(b)[root * 512 + 4];
             // The root's second key now leads into the first subtree, whose keys are smaller than
             // the first separator.
             Put32(b, root * 512 + 4 + 68, first);
         },
         "keys out of order"},
        {"every inner node leading only to its first child",
         [root](std::string& b) {
             std::uint32_t inner = test::Bytes(b)[root * 512 + 4];
             std::uint32_t leaf = test::Bytes(b)[inner * 512 + 4];
             // Points entries 1 to 7 of the root and of its first inner node at their first
             // children, so one subtree becomes reachable under eight keys.
             for (std::uint32_t i = 1; i <= 7; ++i) {
                 Put32(b, root * 512 + 4 + i * 68, inner);
                 Put32(b, inner * 512 + 4 + i * 68, leaf);
             }
         },
         "keys out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        test::WriteFileBytes(dir.path() / "bad.ndx", bytes);
        try {
            Exercise(dir.file("bad.ndx"));
            ADD_FAILURE() << "no error";
        } catch (const EIndexCorrupt& e) {
            EXPECT_EQ(e.Code(), 222);
            // The message names the file and puts the specific detail inside the parentheses.
            EXPECT_NE(e.message().find(dir.file("bad.ndx") + " is not a valid index file ("),
                      std::string::npos);
            EXPECT_NE(e.message().find(c.detail), std::string::npos) << e.message();
        }
    }
}

TEST(NdxCorrupt, RandomDamageNeverCrashes) {
    TempDir dir;
    const std::string good = GoodFile(dir);
    std::uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        for (int k = 0; k < 1 + round % 5; ++k) {
            // A linear congruential generator with a fixed seed, so every run damages the same
            // bytes.
            seed = seed * 1103515245u + 12345u;
            // One to five bytes per round, always past the 512-byte header, so only node blocks
            // are changed.
            bytes[512 + (seed >> 8) % (bytes.size() - 512)] = static_cast<char>(seed >> 3);
        }
        test::WriteFileBytes(dir.path() / "bad.ndx", bytes);
        // Success is acceptable too; any exception other than EIndexCorrupt escapes and fails the
        // test.
        try {
            Exercise(dir.file("bad.ndx"));
        } catch (const EIndexCorrupt&) {
        }
    }
}

TEST(NdxCorrupt, MissingFile) {
    TempDir dir;
    // A missing file is a file error, not a corrupt index.
    EXPECT_THROW(NdxIndex::Open(dir.file("none.ndx")), EIndexFileError);
}

}  // namespace
}  // namespace kf
