#include <cstdio>
#include <memory>

#include "entry_names.h"
#include "file_stamp.h"
#include "kf/compress.h"
#include "kf/file_id.h"

namespace kf {
namespace {

constexpr const char* kStopExpanding = "*";

bool IsSameFile(const std::string& path, TFileStream& file) {
    const auto named = FileIdOf(path);
    return named && named == FileIdOf(file.Handle());
}

}  // namespace

std::string TCompress::OutputPath(const std::string& entryName) const {
    // A name that begins with "\" is rooted and leaves the target folder aside.
    if (!entryName.empty() && entryName.front() == '\\') return PlatformPath(entryName);
    return targetPath_ + PlatformPath(entryName);
}

bool TCompress::ExpandOneFile(TFileStream& archive, const TFileHeader& entry,
                              const std::string& compressId, const std::string& path) {
    std::unique_ptr<TFileStream> out;
    try {
        // Creating the file would empty the archive being read.
        if (IsSameFile(path, archive)) throw EFCreateError(path);
        out = std::make_unique<TFileStream>(path, FileMode::Create);
    } catch (const EFCreateError&) {
        if (exceptionOnFileError_) throw;
        return false;
    }
    try {
        ExpandEntryData(*out, archive, entry, compressId);
    } catch (...) {
        // A partly written file is no copy of the entry.
        out.reset();
        std::remove(path.c_str());
        throw;
    }
    StampFileTime(*out, entry.fileDate);
    out.reset();
    ApplyAttributes(path, entry.attributes);
    return true;
}

void TCompress::ExpandFiles(const std::string& archiveName, TEntryList* fileList) {
    TFileStream archive(archiveName, FileMode::Read);
    TEntryList written;
    TArchiveHeader header = ReadArchiveHeader(archive);
    std::int64_t total = 0;
    TFileHeader entry;
    while (total < header.archiveTotalSize && ReadFileHeader(archive, entry)) {
        if (fileList && !ListHolds(*fileList, entry.name)) {
            archive.SetPosition(entry.DataEnd());
            total += entry.expandedSize;
            continue;
        }
        std::string path = OutputPath(entry.name);
        if (OnCheckFile) {
            OnCheckFile(path, TCProcessMode::Expanding);
            if (path == kStopExpanding) break;
            if (path.empty()) {
                archive.SetPosition(entry.DataEnd());
                continue;
            }
        }
        if (FreeSpaceFor(path) < entry.expandedSize) throw EInsufficientDiskSpace(path);
        if (makeDirectories_) CreateDirectoryChain(FolderPart(path));
        bool made = ExpandOneFile(archive, entry, header.compressId, path);
        archive.SetPosition(entry.DataEnd());
        if (!made) continue;
        written.push_back({path, nullptr});
        total += entry.expandedSize;
    }
    if (fileList) *fileList = std::move(written);
}

}  // namespace kf
