#include <algorithm>
#include <cstring>
#include <numeric>

#include "kf/disk_space.h"
#include "kf/ndx_errors.h"
#include "ndx_tree.h"

namespace kf {

using ndx::Block;
using ndx::kBlockSize;

namespace {

// Sorts positions into the entries by key, then record number. Items compare eight key
// bytes held in the item; runs of items equal there are sorted again on the next eight
// bytes at which their keys differ, so the keys themselves are seldom touched.
class KeySorter {
  public:
    explicit KeySorter(const NdxEntries& entries) : entries_(entries) {}

    std::vector<std::uint32_t> Order() {
        items_.resize(entries_.Size());
        for (std::size_t i = 0; i < items_.size(); ++i)
            items_[i] = {Word(static_cast<std::uint32_t>(i), 0), static_cast<std::uint32_t>(i)};
        SortRun(0, items_.size(), 0);
        std::vector<std::uint32_t> order(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) order[i] = items_[i].index;
        return order;
    }

  private:
    struct Item {
        std::uint64_t word;
        std::uint32_t index;
    };

    std::uint64_t Word(std::uint32_t index, std::size_t offset) const {
        const std::uint8_t* key = entries_.Key(index);
        std::uint64_t word = 0;
        for (std::size_t b = offset; b < offset + 8; ++b)
            word = word << 8 | (b < entries_.KeyLength() ? key[b] : 0);
        return word;
    }

    // Items [begin, end) hold the eight key bytes at offset; bytes before it are equal.
    void SortRun(std::size_t begin, std::size_t end, std::size_t offset) {
        auto first = items_.begin() + static_cast<std::ptrdiff_t>(begin);
        auto last = items_.begin() + static_cast<std::ptrdiff_t>(end);
        std::sort(first, last, [](const Item& a, const Item& b) { return a.word < b.word; });
        for (std::size_t a = begin; a < end;) {
            std::size_t b = a + 1;
            while (b < end && items_[b].word == items_[a].word) ++b;
            if (b - a > 1) SortTies(a, b, offset + 8);
            a = b;
        }
    }

    void SortTies(std::size_t begin, std::size_t end, std::size_t offset) {
        std::size_t differ = FirstDifference(begin, end, offset);
        if (differ >= entries_.KeyLength()) {
            auto first = items_.begin() + static_cast<std::ptrdiff_t>(begin);
            auto last = items_.begin() + static_cast<std::ptrdiff_t>(end);
            std::sort(first, last, [&](const Item& a, const Item& b) {
                return entries_.RecNo(a.index) < entries_.RecNo(b.index);
            });
            return;
        }
        for (std::size_t i = begin; i < end; ++i) items_[i].word = Word(items_[i].index, differ);
        SortRun(begin, end, differ);
    }

    // The first key byte from offset on where some key of the run differs from the first.
    std::size_t FirstDifference(std::size_t begin, std::size_t end, std::size_t offset) const {
        const std::uint8_t* head = entries_.Key(items_[begin].index);
        std::size_t differ = entries_.KeyLength();
        for (std::size_t i = begin + 1; i < end && differ > offset; ++i) {
            const std::uint8_t* key = entries_.Key(items_[i].index);
            std::size_t b = offset;
            while (b < differ && key[b] == head[b]) ++b;
            differ = b;
        }
        return differ;
    }

    const NdxEntries& entries_;
    std::vector<Item> items_;
};

// A unique index keeps the first entry of every key.
void DropDuplicateKeys(const NdxEntries& entries, std::vector<std::uint32_t>& order) {
    auto same = [&](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(entries.Key(a), entries.Key(b), entries.KeyLength()) == 0;
    };
    order.erase(std::unique(order.begin(), order.end(), same), order.end());
}

// Children per inner node, level by level: full nodes, except that a last node with a
// single child takes one from its neighbour.
std::vector<std::size_t> LevelSizes(std::size_t leaves, std::size_t fanout) {
    std::vector<std::size_t> sizes{leaves};
    while (sizes.back() > 1) sizes.push_back((sizes.back() + fanout - 1) / fanout);
    return sizes;
}

// Unknown free space sets no limit.
std::uint64_t FreeBytes(const std::string& fileName) {
    const std::int64_t free = FreeDiskSpace(fileName);
    return free < 0 ? UINT64_MAX : static_cast<std::uint64_t>(free);
}

// Writes nodes in runs of consecutive blocks.
class RunWriter {
  public:
    RunWriter(ndx::BlockFile& file, std::uint32_t first) : file_(file), first_(first) {}
    std::uint8_t* NextBlock() {
        if (count_ == kRun) Flush();
        std::uint8_t* p = buffer_.data() + count_++ * kBlockSize;
        std::memset(p, 0, kBlockSize);
        return p;
    }
    std::uint32_t NextNumber() const { return first_ + static_cast<std::uint32_t>(count_); }
    void Flush() {
        if (count_ > 0) file_.Write(first_, buffer_.data(), count_);
        first_ += static_cast<std::uint32_t>(count_);
        count_ = 0;
    }

  private:
    static constexpr std::size_t kRun = 256;
    ndx::BlockFile& file_;
    std::uint32_t first_;
    std::size_t count_ = 0;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kRun * kBlockSize);
};

// The largest entry under a node: what its parent keeps for it.
struct Placed {
    std::uint32_t block;
    std::uint32_t maxIndex;  // into the entries
};

void PutEntry(std::uint8_t* p, std::uint32_t child, const NdxEntries& entries,
              std::uint32_t index) {
    ndx::Put32(p, child);
    ndx::Put32(p + 4, entries.RecNo(index));
    std::memcpy(p + 8, entries.Key(index), entries.KeyLength());
}

std::vector<Placed> WriteLeaves(RunWriter& out, const NdxEntries& entries,
                                const std::vector<std::uint32_t>& order,
                                const ndx::Layout& layout) {
    std::vector<Placed> placed;
    std::size_t i = 0;
    do {
        std::uint32_t block = out.NextNumber();
        std::uint8_t* node = out.NextBlock();
        std::size_t n = std::min(layout.maxKeys, order.size() - i);
        ndx::Put32(node, static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; ++k)
            PutEntry(node + 4 + k * layout.entryLength, 0, entries, order[i + k]);
        placed.push_back({block, n > 0 ? order[i + n - 1] : 0});
        i += n;
    } while (i < order.size());
    return placed;
}

std::vector<Placed> WriteInnerLevel(RunWriter& out, const NdxEntries& entries,
                                    const std::vector<Placed>& children,
                                    const ndx::Layout& layout) {
    std::size_t fanout = layout.maxKeys + 1;
    std::vector<Placed> placed;
    std::size_t i = 0;
    while (i < children.size()) {
        std::size_t left = children.size() - i;
        std::size_t n = std::min(fanout, left);
        if (left > fanout && left - fanout == 1) n = fanout - 1;
        std::uint32_t block = out.NextNumber();
        std::uint8_t* node = out.NextBlock();
        ndx::Put32(node, static_cast<std::uint32_t>(n - 1));
        for (std::size_t k = 0; k + 1 < n; ++k)
            PutEntry(node + 4 + k * layout.entryLength, children[i + k].block, entries,
                     children[i + k].maxIndex);
        ndx::Put32(node + 4 + (n - 1) * layout.entryLength, children[i + n - 1].block);
        placed.push_back({block, children[i + n - 1].maxIndex});
        i += n;
    }
    return placed;
}

}  // namespace

std::unique_ptr<NdxIndex> NdxIndex::Build(const std::string& fileName, const NdxKeyDef& keyDef,
                                          const NdxEntries& entries, const NdxOptions& options) {
    ndx::Header header = ndx::Header::FromKeyDef(keyDef);
    if (entries.KeyLength() != keyDef.keyLength) throw EIndexKeyLengthError();
    ndx::Layout layout{keyDef.keyLength, header.entryLength, header.maxKeys};
    // Written beside the old file and put in its place when complete: a failed build
    // leaves whatever was there.
    auto file = ndx::BlockFile::Create(fileName, options.inMemory);
    std::vector<std::uint32_t> order = KeySorter(entries).Order();
    if (keyDef.unique) DropDuplicateKeys(entries, order);
    std::size_t leaves =
        std::max<std::size_t>(1, (order.size() + layout.maxKeys - 1) / layout.maxKeys);
    std::vector<std::size_t> levels = LevelSizes(leaves, layout.maxKeys + 1);
    std::uint64_t blocks = 1 + std::accumulate(levels.begin(), levels.end(), 0ull);
    std::uint64_t free = options.inMemory    ? UINT64_MAX
                         : options.freeSpace ? options.freeSpace(fileName)
                                             : FreeBytes(fileName);
    std::uint64_t needed = blocks * kBlockSize;
    if (free < needed) throw EIndexDiskFull(free / 1024, (needed + 1023) / 1024);

    RunWriter out(file, 1);
    std::vector<Placed> level = WriteLeaves(out, entries, order, layout);
    std::size_t height = 0;
    for (; level.size() > 1; ++height) level = WriteInnerLevel(out, entries, level, layout);
    out.Flush();
    header.root = level.front().block;
    header.blockCount = static_cast<std::uint32_t>(blocks);
    auto impl = std::make_unique<Impl>(std::move(file), std::move(header));
    impl->height = height;
    impl->checked.assign(impl->header.blockCount, true);
    impl->StoreHeader();
    impl->file.Commit();
    return std::unique_ptr<NdxIndex>(new NdxIndex(std::move(impl)));
}

}  // namespace kf
