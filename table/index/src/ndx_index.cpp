#include "kf/ndx_index.h"

#include <algorithm>

#include "kf/ndx_errors.h"
#include "ndx_tree.h"

namespace kf {

using ndx::Block;
using ndx::NodeView;

void CheckKeyDef(const NdxKeyDef& keyDef) {
    ndx::Header::FromKeyDef(keyDef);
}

void NdxEntries::Reserve(std::size_t count) {
    keys_.reserve(count * keyLength_);
    recNos_.reserve(count);
}

void NdxEntries::Add(const std::uint8_t* key, std::uint32_t recNo) {
    keys_.insert(keys_.end(), key, key + keyLength_);
    recNos_.push_back(recNo);
}

std::uint8_t* NdxEntries::AddSlot(std::uint32_t recNo) {
    keys_.resize(keys_.size() + keyLength_);
    recNos_.push_back(recNo);
    return keys_.data() + keys_.size() - keyLength_;
}

NdxIndex::Impl::Impl(ndx::BlockFile f, ndx::Header h)
    : file(std::move(f)),
      header(std::move(h)),
      layout{header.keyDef.keyLength, header.entryLength, header.maxKeys},
      minKeys(header.maxKeys / 2) {}

void NdxIndex::Impl::Corrupt(const std::string& detail) const {
    throw EIndexCorrupt(file.FileName(), detail);
}

// Every node is checked as it is read: a hostile file must not lead navigation outside
// the file or round in circles. Child numbers are checked once per block, as the file
// only grows and the blocks this index writes itself are sound.
const std::uint8_t* NdxIndex::Impl::Load(std::uint32_t block, std::size_t depth) {
    if (block < 1 || block >= header.blockCount)
        Corrupt("block " + std::to_string(block) + " out of range");
    const std::uint8_t* bytes = file.Read(block);
    NodeView view(bytes, layout);
    if (view.Count() > layout.maxKeys)
        Corrupt("block " + std::to_string(block) + " holds too many keys");
    if (view.IsLeaf() != (depth == height))
        Corrupt("block " + std::to_string(block) + " breaks the tree's depth");
    if (!view.IsLeaf() && !Checked(block)) {
        for (std::size_t i = 0; i <= view.Count(); ++i) {
            std::uint32_t child = view.Child(i);
            if (child < 1 || child >= header.blockCount)
                Corrupt("block " + std::to_string(block) + " points outside the file");
        }
        MarkChecked(block);
    }
    return bytes;
}

ndx::Node NdxIndex::Impl::LoadNode(std::uint32_t block, std::size_t depth) {
    return ndx::Node::Decode(block, Load(block, depth), layout);
}

void NdxIndex::Impl::Store(const ndx::Node& node) {
    Block bytes;
    node.Encode(bytes.data(), layout);
    file.Write(node.block, bytes.data());
    MarkChecked(node.block);
}

bool NdxIndex::Impl::Checked(std::uint32_t block) const {
    return block < checked.size() && checked[block];
}

void NdxIndex::Impl::MarkChecked(std::uint32_t block) {
    if (block >= checked.size()) checked.resize(block + 1, false);
    checked[block] = true;
}

void NdxIndex::Impl::Reserve(std::size_t blocks) {
    while (freeBlocks.size() < blocks) GrowFile();
}

std::uint32_t NdxIndex::Impl::Allocate() {
    std::uint32_t block = freeBlocks.back();
    freeBlocks.pop_back();
    return block;
}

// The file grows by a run of blocks at a time, so that the header is rewritten once per
// run rather than on every split. Blocks not yet used are zero and unreachable.
void NdxIndex::Impl::GrowFile() {
    std::uint32_t run = std::clamp<std::uint32_t>(header.blockCount / 16, 8, 256);
    std::uint32_t grown = header.blockCount + run;
    file.Extend(grown);
    for (std::uint32_t block = grown; block-- > header.blockCount;) freeBlocks.push_back(block);
    header.blockCount = grown;
    headerDirty = true;
}

// Blocks freed by merges are reused by later splits; the file only keeps them unlinked.
void NdxIndex::Impl::Release(std::uint32_t block) {
    freeBlocks.push_back(block);
}

void NdxIndex::Impl::StoreHeader() {
    Block bytes;
    header.Encode(bytes.data());
    file.Write(0, bytes.data());
    headerDirty = false;
}

void NdxIndex::Impl::MeasureHeight() {
    std::uint32_t block = header.root;
    for (height = 0; height <= ndx::kMaxHeight; ++height) {
        if (block < 1 || block >= header.blockCount) Corrupt("block out of range");
        NodeView view(file.Read(block), layout);
        if (view.IsLeaf()) return;
        block = view.Child(0);
    }
    Corrupt("the tree is deeper than any index can be");
}

std::unique_ptr<NdxIndex> NdxIndex::Open(const std::string& fileName) {
    auto file = ndx::BlockFile::Open(fileName);
    std::uint64_t size = file.FileSize();
    if (size < 2 * ndx::kBlockSize) throw EIndexCorrupt(fileName, "file too short");
    ndx::Header header = ndx::Header::Decode(file.Read(0), size, fileName);
    auto impl = std::make_unique<Impl>(std::move(file), std::move(header));
    impl->MeasureHeight();
    return std::unique_ptr<NdxIndex>(new NdxIndex(std::move(impl)));
}

NdxIndex::NdxIndex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NdxIndex::~NdxIndex() = default;

const std::string& NdxIndex::FileName() const {
    return impl_->file.FileName();
}

std::optional<FileId> NdxIndex::File() const {
    return impl_->file.File();
}
const NdxKeyDef& NdxIndex::KeyDef() const {
    return impl_->header.keyDef;
}

bool NdxIndex::Insert(const std::uint8_t* key, std::uint32_t recNo) {
    ndx::Entry entry;
    entry.recNo = recNo;
    std::memcpy(entry.key.data(), key, impl_->layout.keyLength);
    return impl_->Insert(entry);
}

bool NdxIndex::Remove(const std::uint8_t* key, std::uint32_t recNo) {
    ndx::Entry entry;
    entry.recNo = recNo;
    std::memcpy(entry.key.data(), key, impl_->layout.keyLength);
    return impl_->Remove(entry);
}

std::uint32_t NdxIndex::First() {
    return impl_->First();
}
std::uint32_t NdxIndex::Last() {
    return impl_->Last();
}
std::uint32_t NdxIndex::Next() {
    return impl_->Next();
}
std::uint32_t NdxIndex::Prev() {
    return impl_->Prev();
}

std::uint32_t NdxIndex::Seek(const std::uint8_t* key) {
    return impl_->LowerBound(key, 0) ? impl_->Enter() : 0;
}

std::uint32_t NdxIndex::After(const std::uint8_t* key, std::uint32_t recNo) {
    return impl_->After(key, recNo);
}

std::uint32_t NdxIndex::Before(const std::uint8_t* key, std::uint32_t recNo) {
    return impl_->Before(key, recNo);
}

const std::uint8_t* NdxIndex::CurrentKey() const {
    return impl_->cursor.at == ndx::Cursor::At::Entry ? impl_->cursor.current.key.data() : nullptr;
}

}  // namespace kf
