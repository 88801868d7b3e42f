/*
 * Parses an index file without the library. It reads the header fields at fixed little-endian
 * offsets, checks that key length, entry length and keys per node agree, then walks the tree
 * recursively from the root. Walker appends every leaf entry, in walk order, to the NdxCheck
 * result. The first inconsistency found is stored as a string in error rather than thrown to the
 * caller. Tests therefore compare error with "" and entries with the expected sorted list.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace kf::test {

// Reads an index file's bytes on its own and checks that they form a valid tree: every
// node's keys ascend, each inner entry holds the largest entry of its child, all leaves
// lie at one depth, no block is reached twice.
struct NdxCheck {
    std::string error;  // empty when valid
    std::uint32_t root = 0;
    std::uint32_t blockCount = 0;
    char letter = 0;
    unsigned keyLength = 0, maxKeys = 0, keyType = 0, entryLength = 0, unique = 0;
    std::string expression;
    // Depth of the leaves below the root, 0 when the root is itself a leaf.
    std::size_t depth = 0;
    std::vector<std::pair<std::string, std::uint32_t>> entries;  // leaf order
};

namespace ndxcheck {

// Each byte passes through uint8_t before widening, so a char above 127 is not sign-extended into
// the higher bytes.
inline std::uint32_t U32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

inline unsigned U16(const std::string& b, std::size_t at) {
    return unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8;
}

using Item = std::pair<std::string, std::uint32_t>;

class Walker {
  public:
    Walker(const std::string& bytes, NdxCheck& out) : b_(bytes), out_(out) {}

    // Returns the largest entry under block.
    Item Walk(std::uint32_t block, std::size_t depth) {
        // Block 0 is the header, so node numbers run from 1 to blockCount − 1; the seen set stops
        // cycles and shared subtrees, so the recursion makes at most blockCount − 1 calls.
        if (block < 1 || block >= out_.blockCount) throw Fail("block out of range");
        if (!seen_.insert(block).second) throw Fail("block reached twice");
        std::size_t base = std::size_t(block) * 512;
        std::uint32_t k = U32(b_, base);
        if (k > out_.maxKeys) throw Fail("too many keys");
        // Each entry holds a child block number, a record number and the key, at offsets 0, 4 and
        // 8, after the node's 4-byte key count.
        auto entry = [&](std::size_t i) { return base + 4 + i * out_.entryLength; };
        // A node counts as a leaf when its first child pointer is zero.
        bool leaf = U32(b_, entry(0)) == 0;
        if (leaf) return Leaf(base, k, depth, block);
        Item last;
        // An inner node with k keys has k + 1 children; the entry at k carries only the rightmost
        // child pointer, so no separator is read there and the node's largest entry is that
        // child's largest.
        for (std::size_t i = 0; i <= k; ++i) {
            std::uint32_t child = U32(b_, entry(i));
            if (child == 0) throw Fail("inner node with a zero child");
            Item childMax = Walk(child, depth + 1);
            if (i < k) {
                Item sep{b_.substr(entry(i) + 8, out_.keyLength), U32(b_, entry(i) + 4)};
                // The separator must match the child's largest entry as a whole pair, key and
                // record number.
                if (sep != childMax) throw Fail("separator is not its child's largest entry");
                if (i > 0 && sep.first < last.first) throw Fail("inner keys descend");
                last = sep;
            }
            last = i < k ? last : childMax;
        }
        return last;
    }

  private:
    Item Leaf(std::size_t base, std::uint32_t k, std::size_t depth, std::uint32_t block) {
        if (leafDepth_ < 0) leafDepth_ = static_cast<long>(depth);
        if (leafDepth_ != static_cast<long>(depth)) throw Fail("leaves at different depths");
        // An empty node is accepted only as the root of an empty index.
        if (k == 0 && block != out_.root) throw Fail("empty leaf below the root");
        Item item;
        for (std::size_t i = 0; i < k; ++i) {
            std::size_t at = base + 4 + i * out_.entryLength;
            if (U32(b_, at) != 0) throw Fail("leaf entry with a child");
            item = {b_.substr(at + 8, out_.keyLength), U32(b_, at + 4)};
            // Order is checked across leaf boundaries against the last entry recorded, by key
            // alone; the order of record numbers among equal keys is left to the tests' comparison
            // with Sorted.
            if (!out_.entries.empty() && item.first < out_.entries.back().first)
                throw Fail("keys descend");
            out_.entries.push_back(item);
        }
        out_.depth = depth;
        return item;
    }
    // Failures are thrown as plain strings, which CheckNdxFile catches and stores in error.
    std::string Fail(const std::string& why) const { return why; }

    const std::string& b_;
    NdxCheck& out_;
    std::set<std::uint32_t> seen_;
    long leafDepth_ = -1;
};

}  // namespace ndxcheck

inline NdxCheck CheckNdxFile(const std::filesystem::path& path) {
    using namespace ndxcheck;
    NdxCheck c;
    std::string b = ReadFileBytes(path);
    // A valid file is the header block plus at least one node block, in whole 512-byte blocks.
    if (b.size() < 1024 || b.size() % 512 != 0) {
        c.error = "file size " + std::to_string(b.size());
        return c;
    }
    c.root = U32(b, 0);
    c.blockCount = U32(b, 4);
    c.letter = b[9];
    c.keyLength = U16(b, 12);
    c.maxKeys = U16(b, 14);
    c.keyType = U16(b, 16);
    c.entryLength = U16(b, 18);
    c.unique = std::uint8_t(b[23]);
    c.expression = b.substr(24, b.find('\0', 24) - 24);
    // For the account key, entry length is (60 + 11) / 4 * 4 = 68 and keys per node 504 / 68 = 7;
    // a block count beyond the file's size is refused here, before the walk reads any block.
    if (c.keyLength < 1 || c.keyLength > 100 || c.entryLength != (c.keyLength + 11) / 4 * 4 ||
        c.maxKeys != 504 / c.entryLength || std::size_t(c.blockCount) * 512 > b.size()) {
        c.error = "header";
        return c;
    }
    try {
        Walker(b, c).Walk(c.root, 0);
    } catch (const std::string& why) {
        c.error = why;
    }
    return c;
}

// The header of the program's index on "service + username", as a valid file has it.
inline void ExpectAccountHeader(const NdxCheck& c) {
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.keyLength, 60u);
    EXPECT_EQ(c.maxKeys, 7u);
    EXPECT_EQ(c.entryLength, 68u);
    EXPECT_EQ(c.keyType, 0u);
    EXPECT_EQ(c.letter, 'C');
    EXPECT_EQ(c.unique, 0u);
    EXPECT_EQ(c.expression, "service + username");
}

}  // namespace kf::test
