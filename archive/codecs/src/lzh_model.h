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
    static constexpr std::uint16_t kMaxFreq = 0x8000;

    LzhModel();
    void Update(int symbol);

    // Node i's children are son[i] and son[i] + 1; son[i] >= kNodes is the leaf of symbol
    // son[i] - kNodes.
    std::uint16_t son[kNodes];
    // Parent of node i; prnt[kNodes + c] is the leaf node of symbol c.
    std::uint16_t prnt[kNodes + kSymbols];
    // Node weights, kept in non-decreasing order; freq[kNodes] is a sentinel.
    std::uint16_t freq[kNodes + 1];

  private:
    void Rebuild();
    void SetParent(int child, int node) {
        prnt[child] = static_cast<std::uint16_t>(node);
        if (child < kNodes) prnt[child + 1] = static_cast<std::uint16_t>(node);
    }
};

}  // namespace kf::codec
