// Builds and updates the adaptive code that lzh_model.h describes.
#include "lzh_model.h"

namespace kf::codec {

LzhModel::LzhModel() {
    for (int c = 0; c < kSymbols; ++c) {
        freq[c] = 1;
        son[c] = c + kNodes;
        prnt[c + kNodes] = c;
    }
    for (int i = 0, j = kSymbols; j < kNodes; i += 2, ++j) {
        freq[j] = freq[i] + freq[i + 1];
        son[j] = i;
        prnt[i] = prnt[i + 1] = j;
    }
    freq[kNodes] = 0xFFFF;
    prnt[kRoot] = 0;
}

// Halves every leaf weight and builds the tree anew from the leaves.
void LzhModel::Rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
        if (son[i] >= kNodes) {
            freq[j] = (freq[i] + 1) / 2;
            son[j] = son[i];
            ++j;
        }
    }
    for (int i = 0; j < kNodes; i += 2, ++j) {
        std::uint32_t f = freq[i] + freq[i + 1];
        int k = j - 1;
        while (f < freq[k]) --k;
        ++k;
        for (int m = j; m > k; --m) {
            freq[m] = freq[m - 1];
            son[m] = son[m - 1];
        }
        freq[k] = f;
        son[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) SetParent(son[i], i);
}

// Node c has just outweighed its right neighbour: it swaps places with the last node it now
// outweighs, so the order stays sorted. Returns its new place.
int LzhModel::MoveUp(int c) {
    const std::uint32_t k = freq[c];
    int l = c + 1;
    while (k > freq[l + 1]) ++l;
    freq[c] = freq[l];
    freq[l] = k;
    int i = son[c];
    SetParent(i, l);
    int j = son[l];
    son[l] = i;
    SetParent(j, c);
    son[c] = j;
    return l;
}

void LzhModel::Update(int symbol) {
    if (freq[kRoot] == kMaxFreq) Rebuild();
    int c = prnt[symbol + kNodes];
    do {
        const std::uint32_t k = ++freq[c];
        if (k > freq[c + 1]) c = MoveUp(c);
        c = prnt[c];
    } while (c != 0);
}

}  // namespace kf::codec
