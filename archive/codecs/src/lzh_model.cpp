#include "lzh_model.h"

namespace kf::codec {

LzhModel::LzhModel() {
    for (int c = 0; c < kSymbols; ++c) {
        freq[c] = 1;
        son[c] = static_cast<std::uint16_t>(c + kNodes);
        prnt[c + kNodes] = static_cast<std::uint16_t>(c);
    }
    for (int i = 0, j = kSymbols; j < kNodes; i += 2, ++j) {
        freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
        son[j] = static_cast<std::uint16_t>(i);
        prnt[i] = prnt[i + 1] = static_cast<std::uint16_t>(j);
    }
    freq[kNodes] = 0xFFFF;
    prnt[kRoot] = 0;
}

// Halves every leaf weight and builds the tree anew from the leaves.
void LzhModel::Rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
        if (son[i] >= kNodes) {
            freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
            son[j] = son[i];
            ++j;
        }
    }
    for (int i = 0; j < kNodes; i += 2, ++j) {
        auto f = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
        int k = j - 1;
        while (f < freq[k]) --k;
        ++k;
        for (int m = j; m > k; --m) {
            freq[m] = freq[m - 1];
            son[m] = son[m - 1];
        }
        freq[k] = f;
        son[k] = static_cast<std::uint16_t>(i);
    }
    for (int i = 0; i < kNodes; ++i) SetParent(son[i], i);
}

void LzhModel::Update(int symbol) {
    if (freq[kRoot] == kMaxFreq) Rebuild();
    int c = prnt[symbol + kNodes];
    do {
        auto k = static_cast<std::uint16_t>(freq[c] + 1);
        freq[c] = k;
        if (k > freq[c + 1]) {
            // Move the node past the run of nodes it now outweighs, keeping the order sorted.
            int l = c + 1;
            while (k > freq[l + 1]) ++l;
            freq[c] = freq[l];
            freq[l] = k;
            int i = son[c];
            SetParent(i, l);
            int j = son[l];
            son[l] = static_cast<std::uint16_t>(i);
            SetParent(j, c);
            son[c] = static_cast<std::uint16_t>(j);
            c = l;
        }
        c = prnt[c];
    } while (c != 0);
}

}  // namespace kf::codec
