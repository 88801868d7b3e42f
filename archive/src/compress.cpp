#include "kf/compress.h"

#include <utility>

#include "entry_names.h"

namespace kf {
namespace {

// An archive holding at least its header and one entry header.
constexpr std::int64_t kSmallestListable = kArchiveHeaderSize + kFileHeaderSize;

}  // namespace

TCompress::TCompress(DiskSpaceQuery diskSpace) : diskSpace_(std::move(diskSpace)) {}

void TCompress::SetTargetPath(const std::string& path) {
    targetPath_ = PlatformPath(path);
    if (!targetPath_.empty() && targetPath_.back() != '/') targetPath_ += '/';
}

std::uint8_t TCompress::MethodFromID(const std::string& id) const {
    for (std::size_t i = 0; i < kMethodIds.size(); ++i) {
        if (id == kMethodIds[i]) return static_cast<std::uint8_t>(i);
    }
    bool recognized = false;
    if (OnRecognize) OnRecognize(id, recognized);
    if (recognized) return kMethodCUS;
    throw EUnrecognizedCompressionMethod(id);
}

TArchiveHeader TCompress::ReadArchiveHeader(TStream& archive) const {
    TArchiveHeader header;
    if (archive.Size() - archive.Position() < static_cast<std::int64_t>(kArchiveHeaderSize)) {
        header.lockFlag = key_ > 0 ? kLockEnciphered : 0;
        return header;  // an empty archive
    }
    std::uint8_t bytes[kArchiveHeaderSize];
    if (!archive.ReadExact(bytes, sizeof bytes) || !DecodeArchiveHeader(bytes, header)) {
        throw EInvalidHeader();
    }
    if (header.archiveType != kArchiveTypeMulti) throw EInvalidHeaderArchiveType();
    MethodFromID(header.compressId);
    return header;
}

bool TCompress::ReadFileHeader(TStream& archive, TFileHeader& header) {
    std::int64_t offset = archive.Position();
    std::uint8_t bytes[kFileHeaderSize];
    if (!archive.ReadExact(bytes, sizeof bytes)) return false;
    std::int16_t nameLength = 0;
    TFileHeader read = DecodeFileHeader(bytes, nameLength);
    // A negative size would move the reading position backwards, without end.
    if (nameLength < 0 || read.compressedSize < 0) return false;
    read.name.resize(static_cast<std::size_t>(nameLength));
    if (!archive.ReadExact(read.name.data(), read.name.size())) return false;
    read.headerOffset = offset;
    header = std::move(read);
    return true;
}

void TCompress::ListArchive(const std::string& archiveName, TEntryList& list) {
    TFileStream archive(archiveName, FileMode::Read);
    ListArchive(archive, list);
}

void TCompress::ListArchive(TStream& archive, TEntryList& list) {
    if (archive.Size() < kSmallestListable) return;
    archive.SetPosition(0);
    ReadArchiveHeader(archive);
    TFileHeader entry;
    while (ReadFileHeader(archive, entry)) {
        auto info = std::make_unique<TCompressedFileInfo>();
        info->FileDate = entry.fileDate;
        info->Attributes = entry.attributes;
        info->ExpandedSize = entry.expandedSize;
        info->CompressedSize = entry.compressedSize;
        info->Method = entry.method;
        info->Checksum = entry.checksum;
        info->HeaderOffset = static_cast<std::int32_t>(entry.headerOffset);
        info->Locked = entry.entryLock > 0;
        list.push_back({entry.name, std::move(info)});
        archive.SetPosition(entry.DataEnd());
    }
}

void TCompress::ExpandEntryToStream(const std::string& archiveName, TStream& dest,
                                    const std::string& entryName) {
    TFileStream archive(archiveName, FileMode::Read);
    ExpandEntryToStream(archive, dest, entryName);
}

void TCompress::ExpandEntryToStream(TStream& archive, TStream& dest, const std::string& entryName) {
    TArchiveHeader header = ReadArchiveHeader(archive);
    std::int64_t total = 0;
    TFileHeader entry;
    while (total < header.archiveTotalSize && ReadFileHeader(archive, entry)) {
        if (SameEntryName(entry.name, entryName)) {
            ExpandEntryData(dest, archive, entry, header.compressId);
        }
        // The next header follows the data, however much of it a method has read.
        archive.SetPosition(entry.DataEnd());
        total += entry.expandedSize;
    }
}

}  // namespace kf
