// An LH5 coder written plainly from the format's rules, for small inputs: each match by trying
// one by one the earlier positions that begin with the same three bytes, each code by merging
// the two lightest items again and again. It shares nothing with the codec; the tests hold the
// codec's streams against its.
//
// The rules it follows: at a position, the longest earlier copy of 3 to 256 bytes (cut at the
// end of the input) starting at most 8192 bytes back, the nearest of equal ones, among the 512
// newest earlier positions that begin with the same three bytes. That match is sent when it is
// 3 or more long and the match at the next position is not longer; otherwise the byte is a
// literal. A block is sent when a symbol that starts a group of eight is due and the symbols so
// far fill 16360 bytes, counting a byte per group of eight, one per literal and three per
// match; the last block at the end, then 7 zero bits, and whole bytes only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "bit_builder.h"

namespace kf::test {

class PlainLh5Coder {
  public:
    static std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& data) {
        PlainLh5Coder coder(data);
        coder.Run();
        return coder.bits_.WholeBytes();
    }

  private:
    struct Symbol {
        int code;          // 0-255 a literal, 256-509 a match of code - 253 bytes
        int distance = 0;  // the match's start is distance + 1 bytes back
    };

    explicit PlainLh5Coder(const std::vector<std::uint8_t>& data) : data_(data) {
        for (std::size_t p = 0; p + 3 <= data_.size(); ++p)
            starts_[Three(p)].push_back(static_cast<int>(p));
    }

    std::uint32_t Three(std::size_t p) const {
        return data_[p] << 16 | data_[p + 1] << 8 | data_[p + 2];
    }

    struct Match {
        int length = 0;  // 0: none
        int distance = 0;
    };

    Match LongestMatch(int p) const {
        const int limit = std::min(256, static_cast<int>(data_.size()) - p);
        Match best;
        if (limit < 3) return best;
        const std::vector<int>& same = starts_.at(Three(static_cast<std::size_t>(p)));
        int looked = 0;
        for (auto it = std::lower_bound(same.begin(), same.end(), p);
             it != same.begin() && looked < 512;) {
            const int q = *--it;
            if (p - q > 8192) break;
            ++looked;
            int length = 0;
            while (length < limit && data_[q + length] == data_[p + length]) ++length;
            if (length > best.length) best = {length, p - q - 1};
            if (length == limit) break;
        }
        return best;
    }

    void Run() {
        const int size = static_cast<int>(data_.size());
        int p = 0;
        while (p < size) {
            const Match here = LongestMatch(p);
            const Match next = p + 1 < size ? LongestMatch(p + 1) : Match{};
            if (here.length >= 3 && next.length <= here.length) {
                Add({here.length + 253, here.distance});
                p += here.length;
            } else {
                Add({data_[p]});
                p += 1;
            }
        }
        if (!block_.empty()) SendBlock();
        Put(7, 0);
    }

    void Add(Symbol s) {
        if (block_.size() % 8 == 0) {
            if (fill_ >= 16360) {
                SendBlock();
                block_.clear();
                fill_ = 0;
            }
            fill_ += 1;
        }
        block_.push_back(s);
        fill_ += s.code < 256 ? 1 : 3;
    }

    void Put(int n, std::uint32_t value) { bits_.Put(n, value); }

    static int DistanceClass(int d) {
        int j = 0;
        while (d >> j) ++j;
        return j;
    }

    static int Used(const std::vector<std::uint32_t>& freq) {
        return int(std::count_if(freq.begin(), freq.end(), [](auto f) { return f != 0; }));
    }

    static int OnlySymbol(const std::vector<std::uint32_t>& freq) {
        for (std::size_t i = 0; i < freq.size(); ++i)
            if (freq[i] != 0) return int(i);
        return 0;
    }

    // Code lengths for two or more used symbols.
    static std::vector<int> HuffmanLengths(const std::vector<std::uint32_t>& freq) {
        struct Item {
            std::uint64_t weight;
            int kind;   // 0 a symbol, 1 a merged pair
            int order;  // the symbol, or when the pair was made
            std::vector<int> symbols;
        };
        std::vector<Item> items;
        for (int s = 0; s < int(freq.size()); ++s)
            if (freq[s] != 0) items.push_back({freq[s], 0, s, {s}});
        std::vector<int> depth(freq.size(), 0);
        auto lighter = [](const Item& a, const Item& b) {
            if (a.weight != b.weight) return a.weight < b.weight;
            if (a.kind != b.kind) return a.kind < b.kind;
            return a.order < b.order;
        };
        for (int made = 0; items.size() > 1; ++made) {
            std::sort(items.begin(), items.end(), lighter);
            Item pair{items[0].weight + items[1].weight, 1, made, {}};
            for (int k = 0; k < 2; ++k)
                for (int s : items[k].symbols) {
                    ++depth[s];
                    pair.symbols.push_back(s);
                }
            items.erase(items.begin(), items.begin() + 2);
            items.push_back(pair);
        }
        // How many codes of each length, at most 16 bits.
        std::vector<int> count(64, 0);
        for (std::size_t s = 0; s < freq.size(); ++s)
            if (freq[s] != 0) ++count[std::min(depth[s], 16)];
        auto overFull = [&] {
            std::uint64_t space = 0;
            for (int len = 1; len <= 16; ++len) space += std::uint64_t(count[len]) << (16 - len);
            return space > (1u << 16);
        };
        while (overFull()) {
            --count[16];
            int len = 15;
            while (count[len] == 0) --len;
            --count[len];
            count[len + 1] += 2;
        }
        // The rarest symbols, of equal counts the lower, take the longest codes.
        std::vector<int> bySize;
        for (int s = 0; s < int(freq.size()); ++s)
            if (freq[s] != 0) bySize.push_back(s);
        std::stable_sort(bySize.begin(), bySize.end(),
                         [&](int a, int b) { return freq[a] < freq[b]; });
        std::vector<int> lengths(freq.size(), 0);
        std::size_t next = 0;
        for (int len = 16; len >= 1; --len)
            for (int k = 0; k < count[len]; ++k) lengths[bySize[next++]] = len;
        return lengths;
    }

    // Canonical codes: lengths in increasing order, each length's codes in symbol order.
    static std::vector<std::uint32_t> Codes(const std::vector<int>& lengths) {
        std::vector<std::uint32_t> codes(lengths.size(), 0);
        std::uint32_t next = 0;  // left-aligned in 16 bits
        for (int len = 1; len <= 16; ++len)
            for (std::size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] == len) {
                    codes[s] = next >> (16 - len);
                    next += 1u << (16 - len);
                }
        return codes;
    }

    // Lengths 0-6 in 3 bits, 7 and more as 111, a 1 for each length past 7, and a 0; after the
    // length at `special` a 2-bit count of the zero lengths that follow.
    void PutSmallLengths(const std::vector<int>& lengths, int countBits, int special) {
        int n = int(lengths.size());
        while (lengths[n - 1] == 0) --n;
        Put(countBits, std::uint32_t(n));
        for (int i = 0; i < n; ++i) {
            const int len = lengths[i];
            if (len <= 6) {
                Put(3, std::uint32_t(len));
            } else {
                Put(3, 7);
                for (int k = 7; k < len; ++k) Put(1, 1);
                Put(1, 0);
            }
            if (i + 1 == special) {
                int zeros = 0;
                while (zeros < 3 && i + 1 < n && lengths[i + 1] == 0) ++zeros, ++i;
                Put(2, std::uint32_t(zeros));
            }
        }
    }

    struct LengthSymbol {
        int symbol, bits, value;
    };

    // The literal/length code lengths up to the last used one, zero runs folded.
    static std::vector<LengthSymbol> FoldedLengths(const std::vector<int>& lengths) {
        int n = int(lengths.size());
        while (lengths[n - 1] == 0) --n;
        std::vector<LengthSymbol> out;
        for (int i = 0; i < n;) {
            if (lengths[i] != 0) {
                out.push_back({lengths[i] + 2, 0, 0});
                ++i;
                continue;
            }
            int run = 0;
            while (i < n && lengths[i] == 0) ++run, ++i;
            if (run <= 2) {
                for (int k = 0; k < run; ++k) out.push_back({0, 0, 0});
            } else if (run <= 18) {
                out.push_back({1, 4, run - 3});
            } else if (run == 19) {
                out.push_back({0, 0, 0});
                out.push_back({1, 4, 15});
            } else {
                out.push_back({2, 9, run - 20});
            }
        }
        return out;
    }

    void SendBlock() {
        std::vector<std::uint32_t> cFreq(510, 0), pFreq(14, 0);
        for (const Symbol& s : block_) {
            ++cFreq[s.code];
            if (s.code >= 256) ++pFreq[DistanceClass(s.distance)];
        }
        Put(16, std::uint32_t(block_.size()));
        std::vector<int> cLen(510, 0), pLen(14, 0);
        if (Used(cFreq) >= 2) {
            cLen = HuffmanLengths(cFreq);
            const std::vector<LengthSymbol> folded = FoldedLengths(cLen);
            std::vector<std::uint32_t> tFreq(19, 0);
            for (const auto& f : folded) ++tFreq[f.symbol];
            std::vector<int> tLen(19, 0);
            if (Used(tFreq) >= 2) {
                tLen = HuffmanLengths(tFreq);
                PutSmallLengths(tLen, 5, 3);
            } else {
                Put(5, 0);
                Put(5, std::uint32_t(OnlySymbol(tFreq)));
            }
            const std::vector<std::uint32_t> tCode = Codes(tLen);
            int n = 510;
            while (cLen[n - 1] == 0) --n;
            Put(9, std::uint32_t(n));
            for (const auto& f : folded) {
                Put(tLen[f.symbol], tCode[f.symbol]);
                Put(f.bits, std::uint32_t(f.value));
            }
        } else {
            Put(5, 0);
            Put(5, 0);
            Put(9, 0);
            Put(9, std::uint32_t(OnlySymbol(cFreq)));
        }
        if (Used(pFreq) >= 2) {
            pLen = HuffmanLengths(pFreq);
            PutSmallLengths(pLen, 4, -1);
        } else {
            Put(4, 0);
            Put(4, std::uint32_t(OnlySymbol(pFreq)));
        }
        const std::vector<std::uint32_t> cCode = Codes(cLen), pCode = Codes(pLen);
        for (const Symbol& s : block_) {
            Put(cLen[s.code], cCode[s.code]);
            if (s.code < 256) continue;
            const int j = DistanceClass(s.distance);
            Put(pLen[j], pCode[j]);
            if (j > 1) Put(j - 1, std::uint32_t(s.distance - (1 << (j - 1))));
        }
    }

    const std::vector<std::uint8_t>& data_;
    std::map<std::uint32_t, std::vector<int>> starts_;  // positions by their first three bytes
    std::vector<Symbol> block_;
    int fill_ = 0;
    BitBuilder bits_;
};

}  // namespace kf::test
