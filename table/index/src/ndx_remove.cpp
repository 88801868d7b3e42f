#include <algorithm>

#include "ndx_tree.h"

namespace kf {

using ndx::Entry;
using ndx::Node;
using ndx::NodeView;

bool NdxIndex::Impl::Remove(const Entry& target) {
    Node root = LoadNode(header.root, 0);
    if (!RemoveIn(root, 0, target)) return false;
    if (!root.leaf && root.Count() == 0) {
        // The root kept a single child: the tree loses a level.
        header.root = root.right;
        Release(root.block);
        --height;
        headerDirty = true;
    }
    if (headerDirty) StoreHeader();
    ++version;
    return true;
}

bool NdxIndex::Impl::RemoveIn(Node& node, std::size_t depth, const Entry& target) {
    auto before = [&](const Entry& e) { return CompareTo(e, target.key.data(), target.recNo) < 0; };
    auto it = std::partition_point(node.entries.begin(), node.entries.end(), before);
    std::size_t pos = static_cast<std::size_t>(it - node.entries.begin());
    if (node.leaf) {
        if (it == node.entries.end() || CompareTo(*it, target.key.data(), target.recNo) != 0)
            return false;
        node.entries.erase(it);
        Store(node);
        return true;
    }
    Node child = LoadNode(node.ChildAt(pos), depth + 1);
    if (!RemoveIn(child, depth + 1, target)) return false;
    bool changed = FixSeparator(node, pos, child, depth + 1, target);
    if (child.Count() < minKeys && node.Count() > 0) {
        Rebalance(node, pos, child, depth + 1);
        changed = true;
    }
    if (changed) Store(node);
    return true;
}

// The separator of a child is its largest entry; when that was the one removed, the
// child's new largest takes its place. An emptied leaf is about to merge with its left
// neighbour, whose largest entry then rules both.
bool NdxIndex::Impl::FixSeparator(Node& node, std::size_t pos, const Node& child, std::size_t depth,
                                  const Entry& target) {
    if (pos >= node.Count() || CompareTo(node.entries[pos], target.key.data(), target.recNo))
        return false;
    Entry& sep = node.entries[pos];
    std::uint32_t childBlock = sep.child;
    if (child.Count() > 0) {
        sep = child.leaf ? child.entries.back() : SubtreeMax(child.right, depth + 1);
    } else if (pos > 0) {
        sep = node.entries[pos - 1];
    }
    sep.child = childBlock;
    return true;
}

Entry NdxIndex::Impl::SubtreeMax(std::uint32_t block, std::size_t depth) {
    for (; depth < height; ++depth) {
        NodeView view(Load(block, depth), layout);
        block = view.Child(view.Count());
    }
    Node leaf = LoadNode(block, height);
    if (leaf.entries.empty()) Corrupt("empty leaf " + std::to_string(block));
    return leaf.entries.back();
}

void NdxIndex::Impl::Rebalance(Node& parent, std::size_t pos, Node& child, std::size_t depth) {
    if (pos > 0) {
        Node left = LoadNode(parent.ChildAt(pos - 1), depth);
        MergeOrShare(parent, pos - 1, left, child);
    } else {
        Node right = LoadNode(parent.ChildAt(pos + 1), depth);
        MergeOrShare(parent, pos, child, right);
    }
}

// Two neighbours, children j and j + 1 of parent: one node when their entries fit in a
// block, else the entries shared out evenly. Inner nodes take the separator between them
// down as an entry, since it is the largest entry under the left one's last child.
void NdxIndex::Impl::MergeOrShare(Node& parent, std::size_t j, Node& left, Node& right) {
    std::vector<Entry> all = std::move(left.entries);
    if (!left.leaf) {
        all.push_back(parent.entries[j]);
        all.back().child = left.right;
    }
    all.insert(all.end(), right.entries.begin(), right.entries.end());
    if (all.size() <= layout.maxKeys) {
        left.entries = std::move(all);
        left.right = right.right;
        Store(left);
        Release(right.block);
        parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(j));
        parent.SetChildAt(j, left.block);
        return;
    }
    std::size_t keep = left.leaf ? (all.size() + 1) / 2 : all.size() / 2;
    std::size_t from = left.leaf ? keep : keep + 1;
    right.entries.assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    Entry up = all[left.leaf ? keep - 1 : keep];
    if (!left.leaf) left.right = up.child;
    all.resize(keep);
    left.entries = std::move(all);
    up.child = left.block;
    parent.entries[j] = up;
    Store(left);
    Store(right);
}

}  // namespace kf
