#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ndx_format.h"

namespace kf::ndx {

// Sizes shared by every node of one index.
struct Layout {
    std::size_t keyLength;
    std::size_t entryLength;
    std::size_t maxKeys;
};

// Entries order by key bytes, then record number, so every entry has one place even
// among equal keys.
inline int Compare(const std::uint8_t* keyA, std::uint32_t recA, const std::uint8_t* keyB,
                   std::uint32_t recB, std::size_t keyLength) {
    int c = std::memcmp(keyA, keyB, keyLength);
    if (c != 0) return c;
    return recA < recB ? -1 : (recA > recB ? 1 : 0);
}

// Read access to a node block in place.
class NodeView {
  public:
    NodeView(const std::uint8_t* bytes, const Layout& layout) : p_(bytes), l_(&layout) {}
    std::size_t Count() const { return Get32(p_); }
    bool IsLeaf() const { return Get32(p_ + 4) == 0; }
    // Child i of an inner node; i == Count() is the child after the last entry.
    std::uint32_t Child(std::size_t i) const { return Get32(Entry(i)); }
    std::uint32_t RecNo(std::size_t i) const { return Get32(Entry(i) + 4); }
    const std::uint8_t* Key(std::size_t i) const { return Entry(i) + 8; }

  private:
    const std::uint8_t* Entry(std::size_t i) const { return p_ + 4 + i * l_->entryLength; }
    const std::uint8_t* p_;
    const Layout* l_;
};

struct Entry {
    std::uint32_t child = 0;
    std::uint32_t recNo = 0;
    std::array<std::uint8_t, kMaxKeyLength> key{};
};

// A node taken apart for changing; it may briefly hold one entry too many before a split.
struct Node {
    std::uint32_t block = 0;
    bool leaf = true;
    std::vector<Entry> entries;
    std::uint32_t right = 0;  // inner nodes: the child after the last entry

    std::size_t Count() const { return entries.size(); }
    std::uint32_t ChildAt(std::size_t pos) const {
        return pos < entries.size() ? entries[pos].child : right;
    }
    void SetChildAt(std::size_t pos, std::uint32_t child) {
        (pos < entries.size() ? entries[pos].child : right) = child;
    }
    static Node Decode(std::uint32_t block, const std::uint8_t* bytes, const Layout& layout);
    void Encode(std::uint8_t* bytes, const Layout& layout) const;
};

}  // namespace kf::ndx
