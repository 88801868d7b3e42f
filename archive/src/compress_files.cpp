#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <limits>

#include "file_stamp.h"
#include "kf/compress.h"
#include "kf/file_id.h"
#include "kf/file_replacement.h"

namespace kf {
namespace {

constexpr std::size_t kBlockSize = 8192;
constexpr std::int64_t kLargestSize = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kLongestName = std::numeric_limits<std::int16_t>::max();

std::uint32_t CopyAndSum(TStream& dest, TStream& source) {
    std::array<std::uint8_t, kBlockSize> block;
    std::uint32_t sum = 0;
    while (std::size_t got = source.Read(block.data(), block.size())) {
        for (std::size_t i = 0; i < got; ++i) sum += block[i];
        dest.WriteAll(block.data(), got);
    }
    return sum;
}

// Both names lead to one file (through links too).
bool SameFile(const std::string& a, const std::string& b) {
    const auto first = FileIdOf(a);
    return first && first == FileIdOf(b);
}

// The file a symbolic link leads to; any other name as it is.
std::string LinkTarget(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::is_symlink(name, error)) return name;
    std::filesystem::path target = std::filesystem::weakly_canonical(name, error);
    return error ? name : target.string();
}

bool IsRegularFile(TFileStream& file) {
    struct stat st {};
    return ::fstat(file.Handle(), &st) == 0 && S_ISREG(st.st_mode);
}

template <std::size_t N>
void WriteBytes(TStream& dest, const std::array<std::uint8_t, N>& bytes) {
    dest.WriteAll(bytes.data(), bytes.size());
}

}  // namespace

void TCompress::CompressFiles(const std::string& archiveName,
                              const std::vector<TArchiveSource>& files) {
    for (const TArchiveSource& file : files) {
        if (SameFile(file.fileName, archiveName)) throw EArchiveInItself(file.fileName);
    }
    TArchiveHeader header;
    if (!files.empty()) header.compressId = MethodIdOf(files.front().method).value_or("NON");
    header.lockFlag = key_ > 0 ? kLockEnciphered : 0;
    // Written beside the archive and renamed over it when complete: a failure leaves an
    // existing archive as it was, and a link to it stays a link.
    FileReplacement replacement(LinkTarget(archiveName));
    if (replacement.Error() != 0) throw EFCreateError(archiveName);
    {
        TFileStream archive(replacement.TempName(), FileMode::ReadWrite);
        WriteBytes(archive, EncodeArchiveHeader(header));
        std::int64_t total = 0;
        for (const TArchiveSource& file : files) total += CompressOne(archive, file);
        if (total > kLargestSize) throw EEntryTooLarge(archiveName);
        // A codec that gave up may have left bytes past the last entry.
        if (::ftruncate(archive.Handle(), archive.Position()) != 0)
            throw EFCreateError(archiveName);
        header.archiveTotalSize = static_cast<std::int32_t>(total);
        archive.SetPosition(0);
        WriteBytes(archive, EncodeArchiveHeader(header));
    }
    if (replacement.Commit() != 0) throw EFCreateError(archiveName);
}

std::int64_t TCompress::CompressOne(TStream& archive, const TArchiveSource& source) {
    TFileStream in(source.fileName, FileMode::Read);
    // A folder opens like a file but reads as nothing.
    if (!IsRegularFile(in)) throw EFOpenError(source.fileName);
    std::int64_t size = in.Size();
    if (size > kLargestSize || source.entryName.size() > kLongestName) {
        throw EEntryTooLarge(source.fileName);
    }
    TFileHeader entry;
    entry.name = source.entryName;
    entry.fileDate = FileDosDateTime(source.fileName);
    entry.attributes = FileAttributes(source.fileName);
    entry.expandedSize = static_cast<std::int32_t>(size);
    entry.headerOffset = archive.Position();
    WriteBytes(archive, EncodeFileHeader(entry));
    archive.WriteAll(entry.name.data(), entry.name.size());
    WriteEntryData(archive, in, source.method, entry);
    entry.compressedSize = static_cast<std::int32_t>(archive.Position() - entry.DataOffset());
    archive.SetPosition(entry.headerOffset);
    WriteBytes(archive, EncodeFileHeader(entry));
    archive.SetPosition(entry.DataEnd());
    return size;
}

void TCompress::WriteEntryData(TStream& archive, TStream& in, std::uint8_t method,
                               TFileHeader& entry) {
    if (method == kMethodRLE || method == kMethodLZH || method == kMethodLH5) {
        try {
            std::uint32_t sum = RunCodec({key_, OnShowProgress}, archive, in, entry.expandedSize,
                                         entry.expandedSize, method, CodecMode::Compress, false);
            entry.method = method;
            entry.entryLock = key_ != 0 ? kLockEnciphered : 0;
            entry.checksum = sum + static_cast<std::uint32_t>(key_);
            return;
        } catch (const EUnableToCompress&) {
            // Data the codec can't make smaller is stored as it is.
            archive.SetPosition(entry.DataOffset());
            in.SetPosition(0);
        }
    } else if (method == kMethodCUS && OnCompress) {
        std::string id = kMethodIds[kMethodCUS];
        std::int32_t outputSize = 0;
        entry.method = kMethodCUS;
        OnCompress(archive, in, id, outputSize, entry.checksum);
        return;
    }
    entry.method = kMethodNON;
    entry.entryLock = 0;
    entry.checksum = CopyAndSum(archive, in);
}

}  // namespace kf
