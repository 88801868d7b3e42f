// The adaptive Huffman code of LZH, which coder and decoder update identically after every
// symbol. It starts with every one of the 314 symbols at weight 1, paired in order into the
// tree (symbols 116 to 313 get 8-bit codes, 0 to 115 9-bit ones). After a symbol its weight and
// those above it grow by one, nodes swapping places to keep the weights sorted; when the root
// reaches 0x8000, every leaf weight is halved (rounding up) and the tree is built anew before
// the next update.
#pragma once

#include <cstdint>

namespace kf::codec {

// The adaptive Huffman code shared by literals and match lengths of LZH; coder and decoder
// update it identically after every symbol.
class LzhModel {
  public:
    static constexpr int kSymbols = 314;             // 256 literals, lengths 3 to 60
    static constexpr int kNodes = 2 * kSymbols - 1;  // 627
    static constexpr int kRoot = kNodes - 1;
    static constexpr std::uint32_t kMaxFreq = 0x8000;

    LzhModel();
    void Update(int symbol);

    // Node i's children are son[i] and son[i] + 1; son[i] >= kNodes is the leaf of symbol
    // son[i] - kNodes.
    std::uint32_t son[kNodes];
    // Parent of node i; prnt[kNodes + c] is the leaf node of symbol c.
    std::uint32_t prnt[kNodes + kSymbols];
    // Node weights, kept in non-decreasing order; freq[kNodes] is a sentinel. They never pass
    // 0x8000 (16 bits); the wider type is only for speed.
    std::uint32_t freq[kNodes + 1];

  private:
    void Rebuild();
    int MoveUp(int c);
    void SetParent(int child, int node) {
        prnt[child] = node;
        if (child < kNodes) prnt[child + 1] = node;
    }
};

}  // namespace kf::codec
