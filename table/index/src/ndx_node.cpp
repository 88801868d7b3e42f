#include "ndx_node.h"

namespace kf::ndx {

Node Node::Decode(std::uint32_t block, const std::uint8_t* bytes, const Layout& layout) {
    NodeView view(bytes, layout);
    Node node;
    node.block = block;
    node.leaf = view.IsLeaf();
    node.entries.reserve(layout.maxKeys + 1);  // room for the entry that makes it split
    node.entries.resize(view.Count());
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
        Entry& e = node.entries[i];
        e.child = view.Child(i);
        e.recNo = view.RecNo(i);
        std::memcpy(e.key.data(), view.Key(i), layout.keyLength);
    }
    if (!node.leaf) node.right = view.Child(view.Count());
    return node;
}

void Node::Encode(std::uint8_t* bytes, const Layout& layout) const {
    std::memset(bytes, 0, kBlockSize);
    Put32(bytes, static_cast<std::uint32_t>(entries.size()));
    std::uint8_t* p = bytes + 4;
    for (const Entry& e : entries) {
        Put32(p, leaf ? 0 : e.child);
        Put32(p + 4, e.recNo);
        std::memcpy(p + 8, e.key.data(), layout.keyLength);
        p += layout.entryLength;
    }
    if (!leaf) Put32(p, right);
}

}  // namespace kf::ndx
