// Code lengths and canonical code values by the rule huffman.h states.
#include "huffman.h"

#include <algorithm>

namespace kf::codec {

namespace {

// Depth of every leaf of a Huffman tree over leaf weights sorted ascending (two-queue merge).
void LeafDepths(const std::uint32_t* weight, int leaves, int* depth) {
    std::uint32_t w[2 * kMaxHuffmanSymbols];
    int parent[2 * kMaxHuffmanSymbols];
    std::copy(weight, weight + leaves, w);
    int nextLeaf = 0;
    int nextNode = leaves;
    auto takeSmallest = [&](int made) {
        if (nextLeaf < leaves && (nextNode >= made || w[nextLeaf] <= w[nextNode]))
            return nextLeaf++;
        return nextNode++;
    };
    for (int made = leaves; made < 2 * leaves - 1; ++made) {
        int a = takeSmallest(made);
        int b = takeSmallest(made);
        w[made] = w[a] + w[b];
        parent[a] = parent[b] = made;
    }
    int root = 2 * leaves - 2;
    depth[root] = 0;
    for (int i = root - 1; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
}

// Moves leaves deeper than maxBits up to maxBits and deepens shallower ones until the code
// space is exactly full again.
void LimitDepths(int* perLength, int deepest, int maxBits) {
    for (int len = maxBits + 1; len <= deepest; ++len) {
        perLength[maxBits] += perLength[len];
        perLength[len] = 0;
    }
    std::uint64_t kraft = 0;
    for (int len = 1; len <= maxBits; ++len)
        kraft += static_cast<std::uint64_t>(perLength[len]) << (maxBits - len);
    for (; kraft > (std::uint64_t{1} << maxBits); --kraft) {
        --perLength[maxBits];
        int len = maxBits - 1;
        while (perLength[len] == 0) --len;
        --perLength[len];
        perLength[len + 1] += 2;
    }
}

}  // namespace

int BuildCodeLengths(const std::uint32_t* freq, int symbols, int maxBits, std::uint8_t* lengths) {
    std::fill(lengths, lengths + symbols, std::uint8_t{0});
    int order[kMaxHuffmanSymbols];
    int used = 0;
    for (int i = 0; i < symbols; ++i)
        if (freq[i] != 0) order[used++] = i;
    if (used < 2) return used;
    std::stable_sort(order, order + used, [&](int a, int b) { return freq[a] < freq[b]; });

    std::uint32_t weight[kMaxHuffmanSymbols];
    for (int i = 0; i < used; ++i) weight[i] = freq[order[i]];
    int depth[2 * kMaxHuffmanSymbols];
    LeafDepths(weight, used, depth);

    int perLength[kMaxHuffmanSymbols + 1] = {};
    int deepest = 0;
    for (int i = 0; i < used; ++i) {
        ++perLength[depth[i]];
        deepest = std::max(deepest, depth[i]);
    }
    LimitDepths(perLength, deepest, maxBits);

    // The rarest symbols get the longest codes.
    int i = 0;
    for (int len = maxBits; len >= 1; --len)
        for (int k = 0; k < perLength[len]; ++k)
            lengths[order[i++]] = static_cast<std::uint8_t>(len);
    return used;
}

void MakeCodes(const std::uint8_t* lengths, int symbols, std::uint16_t* codes) {
    int count[17] = {};
    for (int i = 0; i < symbols; ++i) ++count[lengths[i]];
    std::uint32_t next[18] = {};
    count[0] = 0;
    for (int len = 1; len <= 16; ++len) next[len + 1] = (next[len] + count[len]) << 1;
    for (int i = 0; i < symbols; ++i)
        if (lengths[i] != 0) codes[i] = static_cast<std::uint16_t>(next[lengths[i]]++);
}

}  // namespace kf::codec
