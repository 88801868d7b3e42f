#pragma once

#include <string>

#include "kf/exception.h"

namespace kf {

class EInvalidHeader : public Exception {
  public:
    EInvalidHeader() : Exception("Can't recognize compressed file header") {}
};

class EInvalidHeaderArchiveType : public Exception {
  public:
    EInvalidHeaderArchiveType() : Exception("Archive type must be caMulti") {}
};

class EUnrecognizedCompressionMethod : public Exception {
  public:
    explicit EUnrecognizedCompressionMethod(const std::string& id)
        : Exception("Unrecognized compression method: \"" + id + "\" in header") {}
};

class EInsufficientDiskSpace : public Exception {
  public:
    explicit EInsufficientDiskSpace(const std::string& path)
        : Exception("Not enough disk space to expand " + path) {}
};

class EInvalidKey : public Exception {
  public:
    EInvalidKey() : Exception("File locked -- valid key required") {}
};

class EBadChecksum : public Exception {
  public:
    EBadChecksum() : Exception("Bad checksum during expansion -- data may be invalid") {}
};

// A folder of an output path could not be made.
class EInOutError : public Exception {
  public:
    explicit EInOutError(const std::string& folder) : Exception("Cannot create folder " + folder) {}
};

// A file that does not fit the entry header's fields (name or size).
class EEntryTooLarge : public Exception {
  public:
    explicit EEntryTooLarge(const std::string& fileName)
        : Exception("Too large for an archive entry: " + fileName) {}
};

// A file to be put into an archive is that archive itself.
class EArchiveInItself : public Exception {
  public:
    explicit EArchiveInItself(const std::string& fileName)
        : Exception("An archive cannot hold itself: " + fileName) {}
};

}  // namespace kf
