#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kf/archive_errors.h"
#include "kf/archive_format.h"
#include "kf/codec.h"
#include "kf/compressed_file_info.h"
#include "kf/stream.h"

namespace kf {

enum class TCProcessMode { Compressing = 0, Expanding = 1 };

using TCompressEvent = std::function<void(TStream& dest, TStream& source, std::string& compressId,
                                          std::int32_t& outputSize, std::uint32_t& checksum)>;
using TExpandEvent = std::function<void(TStream& dest, TStream& source, std::int32_t sourceSize,
                                        std::int32_t destSize, const std::string& compressId,
                                        std::uint32_t& checksum)>;
using TFilenameCheckEvent = std::function<void(std::string& filepath, TCProcessMode mode)>;
using TRecognizeEvent = std::function<void(const std::string& compressId, bool& recognized)>;
using TShowProgressEvent = std::function<void(int& percentageDone)>;

// One file to put into an archive.
struct TArchiveSource {
    std::string fileName;   // the file to read
    std::string entryName;  // its name in the archive, "\" between folders
    std::uint8_t method = kMethodLH5;
};

// Lists and expands multi-file archives, and makes them.
class TCompress {
  public:
    // Free bytes on the disk that would hold a path; -1 when that can't be told.
    using DiskSpaceQuery = std::function<std::int64_t(const std::string& path)>;

    TCompress();
    explicit TCompress(DiskSpaceQuery diskSpace);

    TCompressEvent OnCompress;  // makes the data of a custom ("CUS") entry
    TExpandEvent OnExpand;      // expands a custom ("CUS") entry
    TFilenameCheckEvent OnCheckFile;
    TRecognizeEvent OnRecognize;
    TShowProgressEvent OnShowProgress;

    const std::string& TargetPath() const { return targetPath_; }
    // Keeps a trailing "/" on a non-empty folder; "\" counts as "/".
    void SetTargetPath(const std::string& path);
    bool MakeDirectories() const { return makeDirectories_; }
    void SetMakeDirectories(bool on) { makeDirectories_ = on; }
    bool ExceptionOnFileError() const { return exceptionOnFileError_; }
    void SetExceptionOnFileError(bool on) { exceptionOnFileError_ = on; }
    std::int32_t Key() const { return key_; }
    void SetKey(std::int32_t key) { key_ = key; }
    bool CheckSpaceBeforeExpand() const { return checkSpaceBeforeExpand_; }
    void SetCheckSpaceBeforeExpand(bool on) { checkSpaceBeforeExpand_ = on; }

    // Each operation reads the archive from its start; by name, the file is opened for
    // reading with other writers kept out, and closed again before the operation returns.

    // Appends one line per entry: its name with its information.
    void ListArchive(const std::string& archiveName, TEntryList& list);
    void ListArchive(TStream& archive, TEntryList& list);
    // Expands every entry of that name (ASCII letters case-blind) into dest at its position.
    void ExpandEntryToStream(const std::string& archiveName, TStream& dest,
                             const std::string& entryName);
    void ExpandEntryToStream(TStream& archive, TStream& dest, const std::string& entryName);
    // Writes every entry, or only those named in fileList, to files under TargetPath. On
    // success a given fileList then holds the paths written.
    void ExpandFiles(const std::string& archiveName, TEntryList* fileList);

    // Makes an archive of the files; a non-zero Key locks and enciphers the coded entries.
    // The archive is written beside its name and put in place when complete, so a failure
    // leaves a file of that name as it was; none of the files may be the archive itself.
    void CompressFiles(const std::string& archiveName, const std::vector<TArchiveSource>& files);

    // The steps the operations are made of.
    TArchiveHeader ReadArchiveHeader(TStream& archive) const;
    static bool ReadFileHeader(TStream& archive, TFileHeader& header);
    std::uint8_t MethodFromID(const std::string& id) const;
    void ExpandEntryData(TStream& dest, TStream& source, const TFileHeader& entry,
                         const std::string& compressId) const;
    std::int64_t FreeSpaceFor(const std::string& path) const;
    static void CreateDirectoryChain(const std::string& folder);

  private:
    std::string OutputPath(const std::string& entryName) const;
    bool ExpandOneFile(TFileStream& archive, const TFileHeader& entry,
                       const std::string& compressId, const std::string& path);
    // Gives the entry's expanded size.
    std::int64_t CompressOne(TStream& archive, const TArchiveSource& source);
    void WriteEntryData(TStream& archive, TStream& in, std::uint8_t method, TFileHeader& entry);

    DiskSpaceQuery diskSpace_;
    std::string targetPath_;
    bool makeDirectories_ = false;
    bool exceptionOnFileError_ = false;
    std::int32_t key_ = 0;
    bool checkSpaceBeforeExpand_ = false;
};

}  // namespace kf
