#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kf/exception.h"

namespace kf {

// Not every byte could be written (a full disk, a file size limit, an I/O error).
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
};

enum class SeekOrigin { Begin, Current, End };

// A sequence of bytes with a position: what archives are read from and expanded into.
class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t pos) { Seek(pos, SeekOrigin::Begin); }
    // Reads exactly count bytes or returns false.
    bool ReadExact(void* buffer, std::size_t count);
    // Writes every byte or throws EWriteError.
    void WriteAll(const void* buffer, std::size_t count);
};

enum class FileMode {
    Read,       // existing file, read only; other writers kept out
    ReadWrite,  // existing file, read and write
    Create      // new or truncated file, read and write
};

// A stream over a file. Throws EFOpenError (Read, ReadWrite) or EFCreateError (Create).
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, FileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override;

    const std::string& FileName() const { return fileName_; }
    int Handle() const { return fd_; }

private:
    std::string fileName_;
    int fd_ = -1;
};

// A stream over bytes held in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::string Text() const { return {bytes_.begin(), bytes_.end()}; }
    void Clear() {
        bytes_.clear();
        pos_ = 0;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace kf
