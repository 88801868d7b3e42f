#pragma once

#include <string>

#include "kf/exception.h"

namespace kf {

// Every index failure carries the table engine's error code beside its text, so the
// table component can report it through its own convention.
class EIndexError : public Exception {
  public:
    EIndexError(int code, std::string message) : Exception(std::move(message)), code_(code) {}
    int Code() const noexcept { return code_; }

  private:
    int code_;
};

// The key expression is too long, cannot be parsed or yields an unusable value.
class EKeyExpressionError : public EIndexError {
  public:
    EKeyExpressionError(int code, std::string message) : EIndexError(code, std::move(message)) {}
};

// The key length is outside 1..100.
class EIndexKeyLengthError : public EIndexError {
  public:
    EIndexKeyLengthError();
};

// The index file cannot be created or opened.
class EIndexFileError : public EIndexError {
  public:
    explicit EIndexFileError(const std::string& fileName);
};

// A read (code 100) or write (code 101) of the index file failed.
class EIndexIoError : public EIndexError {
  public:
    EIndexIoError(int code, const std::string& fileName);
};

// The file's bytes do not form an index.
class EIndexCorrupt : public EIndexError {
  public:
    EIndexCorrupt(const std::string& fileName, const std::string& detail);
};

// The disk cannot hold the index about to be written.
class EIndexDiskFull : public EIndexError {
  public:
    EIndexDiskFull(unsigned long long freeKb, unsigned long long neededKb);
};

}  // namespace kf
