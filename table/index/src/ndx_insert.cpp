#include <tuple>

#include "ndx_tree.h"

namespace kf {

using ndx::Block;
using ndx::Entry;
using ndx::Node;
using ndx::NodeView;
using ndx::Split;

int NdxIndex::Impl::CompareTo(const Entry& e, const std::uint8_t* key, std::uint32_t recNo) const {
    return ndx::Compare(e.key.data(), e.recNo, key, recNo, layout.keyLength);
}

// The child whose largest entry is the first not below (key, recNo); past all of them,
// the child after the last entry.
std::size_t NdxIndex::Impl::ChildPos(const NodeView& node, const std::uint8_t* key,
                                     std::uint32_t recNo) const {
    std::size_t i = 0;
    while (i < node.Count() &&
           ndx::Compare(key, recNo, node.Key(i), node.RecNo(i), layout.keyLength) > 0)
        ++i;
    return i;
}

bool NdxIndex::Impl::HasKey(const std::uint8_t* key) {
    std::uint32_t block = header.root;
    for (std::size_t depth = 0; depth < height; ++depth) {
        NodeView view(Load(block, depth), layout);
        block = view.Child(ChildPos(view, key, 0));
    }
    NodeView leaf(Load(block, height), layout);
    std::size_t i = ChildPos(leaf, key, 0);
    return i < leaf.Count() && std::memcmp(leaf.Key(i), key, layout.keyLength) == 0;
}

// The entry goes into its leaf in place. A full node is taken apart and split, and its
// parent takes the entry that leads to the left half, up to a new root.
bool NdxIndex::Impl::Insert(const Entry& entry) {
    if (header.keyDef.unique && HasKey(entry.key.data())) return false;
    // A split at every level and a new root.
    Reserve(height + 2);
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    path.reserve(height);
    std::uint32_t block = header.root;
    for (std::size_t depth = 0; depth < height; ++depth) {
        NodeView view(Load(block, depth), layout);
        std::size_t pos = ChildPos(view, entry.key.data(), entry.recNo);
        path.emplace_back(block, pos);
        block = view.Child(pos);
    }
    std::size_t pos =
        ChildPos(NodeView(Load(block, height), layout), entry.key.data(), entry.recNo);
    Entry up = entry;
    std::uint32_t right = 0;
    for (std::size_t depth = height; !InsertInPlace(block, depth, pos, up, right); --depth) {
        Node node = LoadNode(block, depth);
        node.entries.insert(node.entries.begin() + static_cast<std::ptrdiff_t>(pos), up);
        if (!node.leaf) node.SetChildAt(pos + 1, right);
        Split split = SplitNode(node);
        if (path.empty()) {
            GrowRoot(split);
            break;
        }
        std::tie(block, pos) = path.back();
        path.pop_back();
        up = split.up;
        right = split.rightBlock;
    }
    if (headerDirty) StoreHeader();
    ++version;
    return true;
}

// Puts the entry at pos of a node that has room for it. In an inner node the entry leads to
// the child that was at pos, and right becomes the child after it.
bool NdxIndex::Impl::InsertInPlace(std::uint32_t block, std::size_t depth, std::size_t pos,
                                   const Entry& entry, std::uint32_t right) {
    Block bytes;
    std::memcpy(bytes.data(), Load(block, depth), bytes.size());
    const std::size_t count = NodeView(bytes.data(), layout).Count();
    if (count >= layout.maxKeys) return false;
    const bool leaf = depth == height;
    const std::size_t length = layout.entryLength;
    std::uint8_t* at = bytes.data() + 4 + pos * length;
    // An inner node's last child, after its entries, moves with them.
    std::memmove(at + length, at, (count - pos) * length + (leaf ? 0 : 4));
    std::memset(at, 0, length);
    if (!leaf) {
        ndx::Put32(at, entry.child);
        ndx::Put32(at + length, right);
    }
    ndx::Put32(at + 4, entry.recNo);
    std::memcpy(at + 8, entry.key.data(), layout.keyLength);
    ndx::Put32(bytes.data(), static_cast<std::uint32_t>(count + 1));
    file.Write(block, bytes.data());
    return true;
}

void NdxIndex::Impl::GrowRoot(const Split& split) {
    Node root;
    root.block = Allocate();
    root.leaf = false;
    root.entries.push_back(split.up);
    root.right = split.rightBlock;
    Store(root);
    header.root = root.block;
    ++height;
    headerDirty = true;
}

// A leaf keeps its first half and hands the rest to a new block. An inner node also
// hands its middle entry up: that entry's child becomes the left half's last child.
Split NdxIndex::Impl::SplitNode(Node& node) {
    Node right;
    right.block = Allocate();
    right.leaf = node.leaf;
    std::size_t keep = node.leaf ? (node.Count() + 1) / 2 : node.Count() / 2;
    std::size_t from = node.leaf ? keep : keep + 1;
    right.entries.assign(node.entries.begin() + static_cast<std::ptrdiff_t>(from),
                         node.entries.end());
    right.right = node.right;
    Split split{node.entries[node.leaf ? keep - 1 : keep], right.block};
    if (!node.leaf) node.right = node.entries[keep].child;
    node.entries.resize(keep);
    split.up.child = node.block;
    Store(node);
    Store(right);
    return split;
}

}  // namespace kf
