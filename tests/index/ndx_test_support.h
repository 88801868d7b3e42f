/*
 * Small helpers shared by the index tests: they turn strings into byte pointers and entry lists,
 * sort expected items, and read record numbers out of an index in both directions for comparison.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kf/ndx_index.h"

namespace kf::test {

using NdxItem = std::pair<std::string, std::uint32_t>;

// The pointer refers into the string without a copy, so it is valid only while that string lives
// unchanged.
inline const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

inline NdxEntries EntriesOf(const std::vector<NdxItem>& items, std::size_t keyLength) {
    NdxEntries entries(keyLength);
    for (const auto& [key, recNo] : items) entries.Add(Bytes(key), recNo);
    return entries;
}

// Pairs sort by key, then by record number, the order the tests expect an index to list equal keys
// in.
inline std::vector<NdxItem> Sorted(std::vector<NdxItem> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// Record numbers in index order, walked forward from First and back from Last.
inline std::vector<std::uint32_t> Forward(NdxIndex& index) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t r = index.First(); r != 0; r = index.Next()) out.push_back(r);
    return out;
}

inline std::vector<std::uint32_t> Backward(NdxIndex& index) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t r = index.Last(); r != 0; r = index.Prev()) out.push_back(r);
    // Reversing makes the backward walk directly comparable with Forward.
    std::reverse(out.begin(), out.end());
    return out;
}

inline std::vector<std::uint32_t> RecNos(const std::vector<NdxItem>& items) {
    std::vector<std::uint32_t> out;
    for (const auto& item : items) out.push_back(item.second);
    return out;
}

}  // namespace kf::test
