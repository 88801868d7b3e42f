#include "ndx_tree.h"

namespace kf {

using ndx::Cursor;
using ndx::Entry;
using ndx::NodeView;

// True when the position holds that entry and the tree has not changed since.
bool NdxIndex::Impl::StandsOn(const std::uint8_t* key, std::uint32_t recNo) const {
    return cursor.at == Cursor::At::Entry && cursor.version == version &&
           cursor.current.recNo == recNo &&
           std::memcmp(cursor.current.key.data(), key, layout.keyLength) == 0;
}

std::uint32_t NdxIndex::Impl::Enter() {
    NodeView leaf(cursor.leaf.data(), layout);
    cursor.at = Cursor::At::Entry;
    cursor.version = version;
    cursor.current.recNo = leaf.RecNo(cursor.pos);
    std::memcpy(cursor.current.key.data(), leaf.Key(cursor.pos), layout.keyLength);
    return cursor.current.recNo;
}

void NdxIndex::Impl::DescendLeft(std::uint32_t block) {
    while (cursor.path.size() < height) {
        NodeView view(Load(block, cursor.path.size()), layout);
        cursor.path.emplace_back(block, 0);
        block = view.Child(0);
    }
    const std::uint8_t* bytes = Load(block, height);
    std::memcpy(cursor.leaf.data(), bytes, ndx::kBlockSize);
    cursor.pos = 0;
}

void NdxIndex::Impl::DescendRight(std::uint32_t block) {
    while (cursor.path.size() < height) {
        NodeView view(Load(block, cursor.path.size()), layout);
        cursor.path.emplace_back(block, view.Count());
        block = view.Child(view.Count());
    }
    const std::uint8_t* bytes = Load(block, height);
    std::memcpy(cursor.leaf.data(), bytes, ndx::kBlockSize);
    // One past the last entry; SettleBackward steps onto it.
    cursor.pos = NodeView(cursor.leaf.data(), layout).Count();
}

// Moves on to the next leaf while the position is past the end of the current one.
bool NdxIndex::Impl::SettleForward() {
    while (cursor.pos >= NodeView(cursor.leaf.data(), layout).Count()) {
        while (!cursor.path.empty()) {
            auto [block, i] = cursor.path.back();
            NodeView view(Load(block, cursor.path.size() - 1), layout);
            if (i < view.Count()) {
                cursor.path.back().second = i + 1;
                DescendLeft(view.Child(i + 1));
                break;
            }
            cursor.path.pop_back();
        }
        if (cursor.path.empty() && cursor.pos >= NodeView(cursor.leaf.data(), layout).Count()) {
            cursor.at = Cursor::At::Eof;
            return false;
        }
    }
    return true;
}

// Steps one entry back, over to the previous leaf when the position is at the start.
bool NdxIndex::Impl::SettleBackward() {
    while (cursor.pos == 0) {
        while (!cursor.path.empty()) {
            auto [block, i] = cursor.path.back();
            if (i > 0) {
                NodeView view(Load(block, cursor.path.size() - 1), layout);
                cursor.path.back().second = i - 1;
                DescendRight(view.Child(i - 1));
                break;
            }
            cursor.path.pop_back();
        }
        if (cursor.path.empty() && cursor.pos == 0) {
            cursor.at = Cursor::At::Bof;
            return false;
        }
    }
    --cursor.pos;
    return true;
}

std::uint32_t NdxIndex::Impl::First() {
    cursor.path.clear();
    DescendLeft(header.root);
    return SettleForward() ? Enter() : 0;
}

std::uint32_t NdxIndex::Impl::Last() {
    cursor.path.clear();
    DescendRight(header.root);
    return SettleBackward() ? Enter() : 0;
}

std::uint32_t NdxIndex::Impl::Next() {
    if (cursor.at == Cursor::At::Bof) return First();
    if (cursor.at == Cursor::At::Eof) return 0;
    Entry was = cursor.current;
    return After(was.key.data(), was.recNo);
}

std::uint32_t NdxIndex::Impl::Prev() {
    if (cursor.at == Cursor::At::Eof) return Last();
    if (cursor.at == Cursor::At::Bof) return 0;
    Entry was = cursor.current;
    return Before(was.key.data(), was.recNo);
}

std::uint32_t NdxIndex::Impl::After(const std::uint8_t* key, std::uint32_t recNo) {
    if (!StandsOn(key, recNo)) {
        // Without the entry itself, the first entry not below it is already the next one.
        if (!LowerBound(key, recNo)) return 0;
        NodeView leaf(cursor.leaf.data(), layout);
        if (ndx::Compare(leaf.Key(cursor.pos), leaf.RecNo(cursor.pos), key, recNo,
                         layout.keyLength) != 0)
            return Enter();
    }
    ++cursor.pos;
    if (!SettleForward()) return 0;
    CheckStep(key, recNo, 1);
    return Enter();
}

std::uint32_t NdxIndex::Impl::Before(const std::uint8_t* key, std::uint32_t recNo) {
    // Whether the entry is there or not, the previous one comes before the first entry
    // not below it; with no such entry it is the last one.
    if (!StandsOn(key, recNo) && !LowerBound(key, recNo)) return Last();
    if (!SettleBackward()) return 0;
    CheckStep(key, recNo, -1);
    return Enter();
}

// A step must move past (key, recNo) in its direction: nodes shared by several parents
// would otherwise give the same entries again, as often as there are paths to them.
void NdxIndex::Impl::CheckStep(const std::uint8_t* key, std::uint32_t recNo, int direction) const {
    NodeView leaf(cursor.leaf.data(), layout);
    int order =
        ndx::Compare(leaf.Key(cursor.pos), leaf.RecNo(cursor.pos), key, recNo, layout.keyLength);
    if (order * direction <= 0) Corrupt("keys out of order");
}

bool NdxIndex::Impl::LowerBound(const std::uint8_t* key, std::uint32_t recNo) {
    cursor.path.clear();
    std::uint32_t block = header.root;
    while (cursor.path.size() < height) {
        NodeView view(Load(block, cursor.path.size()), layout);
        std::size_t i = ChildPos(view, key, recNo);
        cursor.path.emplace_back(block, i);
        block = view.Child(i);
    }
    std::memcpy(cursor.leaf.data(), Load(block, height), ndx::kBlockSize);
    cursor.pos = ChildPos(NodeView(cursor.leaf.data(), layout), key, recNo);
    return SettleForward();
}

}  // namespace kf
