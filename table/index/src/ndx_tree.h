#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "block_file.h"
#include "kf/ndx_index.h"
#include "ndx_header.h"
#include "ndx_node.h"

namespace kf::ndx {

// Where navigation stands: the path of inner nodes from the root, a copy of the leaf and
// the entry in it, and that entry itself to find its place again after the tree changed.
struct Cursor {
    enum class At { Bof, Entry, Eof };
    At at = At::Bof;
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    Block leaf{};
    std::size_t pos = 0;
    std::uint64_t version = 0;
    Entry current;
};

// A block split in two: the left half stays in its block, the right half went to a new one.
struct Split {
    Entry up;  // the left block and its largest entry
    std::uint32_t rightBlock = 0;
};

}  // namespace kf::ndx

namespace kf {

// The B-tree over the block file. Inner entries hold the largest entry of their child, so
// an entry's key and record number lead to exactly one leaf.
struct NdxIndex::Impl {
    Impl(ndx::BlockFile file, ndx::Header header);

    // Blocks.
    const std::uint8_t* Load(std::uint32_t block, std::size_t depth);
    ndx::Node LoadNode(std::uint32_t block, std::size_t depth);
    void Store(const ndx::Node& node);
    bool Checked(std::uint32_t block) const;
    void MarkChecked(std::uint32_t block);
    // Grows the file until blocks free ones are at hand: the one step of a change that can
    // fail for want of room, so a change takes all it may need before it writes anything.
    void Reserve(std::size_t blocks);
    // One of the reserved blocks.
    std::uint32_t Allocate();
    void GrowFile();
    void Release(std::uint32_t block);
    void StoreHeader();
    void MeasureHeight();
    [[noreturn]] void Corrupt(const std::string& detail) const;

    // Changes.
    bool Insert(const ndx::Entry& entry);
    bool InsertInPlace(std::uint32_t block, std::size_t depth, std::size_t pos,
                       const ndx::Entry& entry, std::uint32_t right);
    bool Remove(const ndx::Entry& target);
    bool HasKey(const std::uint8_t* key);
    ndx::Split SplitNode(ndx::Node& node);
    void GrowRoot(const ndx::Split& split);
    bool RemoveIn(ndx::Node& node, std::size_t depth, const ndx::Entry& target);
    bool FixSeparator(ndx::Node& node, std::size_t pos, const ndx::Node& child, std::size_t depth,
                      const ndx::Entry& target);
    void Rebalance(ndx::Node& parent, std::size_t pos, ndx::Node& child, std::size_t depth);
    void MergeOrShare(ndx::Node& parent, std::size_t j, ndx::Node& left, ndx::Node& right);
    ndx::Entry SubtreeMax(std::uint32_t block, std::size_t depth);
    std::size_t ChildPos(const ndx::NodeView& node, const std::uint8_t* key,
                         std::uint32_t recNo) const;
    int CompareTo(const ndx::Entry& e, const std::uint8_t* key, std::uint32_t recNo) const;

    // Navigation.
    std::uint32_t First();
    std::uint32_t Last();
    std::uint32_t Next();
    std::uint32_t Prev();
    std::uint32_t After(const std::uint8_t* key, std::uint32_t recNo);
    std::uint32_t Before(const std::uint8_t* key, std::uint32_t recNo);
    bool StandsOn(const std::uint8_t* key, std::uint32_t recNo) const;
    // Throws EIndexCorrupt unless the entry reached lies past (key, recNo) in the direction.
    void CheckStep(const std::uint8_t* key, std::uint32_t recNo, int direction) const;
    bool LowerBound(const std::uint8_t* key, std::uint32_t recNo);
    void DescendLeft(std::uint32_t block);
    void DescendRight(std::uint32_t block);
    bool SettleForward();
    bool SettleBackward();
    std::uint32_t Enter();

    ndx::BlockFile file;
    ndx::Header header;
    ndx::Layout layout;
    std::size_t height = 0;  // inner levels above the leaves
    std::size_t minKeys;     // below this a node is merged or shares with a sibling
    std::vector<std::uint32_t> freeBlocks;
    std::vector<bool> checked;  // by block number
    bool headerDirty = false;
    std::uint64_t version = 0;
    ndx::Cursor cursor;
};

}  // namespace kf
