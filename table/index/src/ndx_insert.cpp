#include <algorithm>

#include "ndx_tree.h"

namespace kf {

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

// Only the leaf and the nodes that split on the way up are taken apart and written.
bool NdxIndex::Impl::Insert(const Entry& entry) {
    if (header.keyDef.unique && HasKey(entry.key.data())) return false;
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    std::uint32_t block = header.root;
    for (std::size_t depth = 0; depth < height; ++depth) {
        NodeView view(Load(block, depth), layout);
        std::size_t pos = ChildPos(view, entry.key.data(), entry.recNo);
        path.emplace_back(block, pos);
        block = view.Child(pos);
    }
    Node node = LoadNode(block, height);
    auto before = [&](const Entry& e) { return CompareTo(e, entry.key.data(), entry.recNo) < 0; };
    node.entries.insert(std::partition_point(node.entries.begin(), node.entries.end(), before),
                        entry);
    for (;;) {
        if (node.Count() <= layout.maxKeys) {
            Store(node);
            break;
        }
        Split split = SplitNode(node);
        if (path.empty()) {
            GrowRoot(split);
            break;
        }
        auto [parent, at] = path.back();
        path.pop_back();
        node = LoadNode(parent, path.size());
        node.entries.insert(node.entries.begin() + static_cast<std::ptrdiff_t>(at), split.up);
        node.SetChildAt(at + 1, split.rightBlock);
    }
    if (headerDirty) StoreHeader();
    ++version;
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
