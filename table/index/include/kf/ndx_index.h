#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kf/file_id.h"

namespace kf {

// What an index is built on: the expression text kept in the header, the type letter and
// length of its values, and whether one entry per key is kept.
struct NdxKeyDef {
    std::string expression;
    char typeLetter = 'C';
    std::size_t keyLength = 0;
    bool unique = false;
};

// Throws the error a build would give for a key definition the header cannot describe.
void CheckKeyDef(const NdxKeyDef& keyDef);

// The (key, record number) pairs a build sorts, all keys of one length.
class NdxEntries {
  public:
    explicit NdxEntries(std::size_t keyLength) : keyLength_(keyLength) {}
    void Reserve(std::size_t count);
    void Add(const std::uint8_t* key, std::uint32_t recNo);
    // Room for one more key, filled by the caller; its record number is given at once.
    std::uint8_t* AddSlot(std::uint32_t recNo);

    std::size_t Size() const { return recNos_.size(); }
    std::size_t KeyLength() const { return keyLength_; }
    const std::uint8_t* Key(std::size_t i) const { return keys_.data() + i * keyLength_; }
    std::uint32_t RecNo(std::size_t i) const { return recNos_[i]; }

  private:
    std::size_t keyLength_;
    std::vector<std::uint8_t> keys_;
    std::vector<std::uint32_t> recNos_;
};

struct NdxOptions {
    // Free bytes on the disk of a file; empty asks the file system.
    std::function<std::uint64_t(const std::string& fileName)> freeSpace;
    // Built into an anonymous in-memory file that fileName only names, never on a disk.
    bool inMemory = false;
};

// A dBASE NDX index file: a B-tree of 512-byte blocks ordered by key, then record number.
// Every change is written to the file before the call returns. Failures throw EIndexError.
class NdxIndex {
  public:
    // Creates (replacing) the file and writes the sorted entries as full leaves with inner
    // levels above them up to one root.
    static std::unique_ptr<NdxIndex> Build(const std::string& fileName, const NdxKeyDef& keyDef,
                                           const NdxEntries& entries,
                                           const NdxOptions& options = {});
    // Opens an existing index file, checking its header.
    static std::unique_ptr<NdxIndex> Open(const std::string& fileName);
    ~NdxIndex();
    NdxIndex(const NdxIndex&) = delete;
    NdxIndex& operator=(const NdxIndex&) = delete;

    const std::string& FileName() const;
    // The file the index lives in; nothing when the system cannot say.
    std::optional<FileId> File() const;
    const NdxKeyDef& KeyDef() const;

    // False when a unique index already holds the key.
    bool Insert(const std::uint8_t* key, std::uint32_t recNo);
    // False when the entry is not in the index.
    bool Remove(const std::uint8_t* key, std::uint32_t recNo);

    // Navigation: the record number of the entry reached, or 0 past either end.
    std::uint32_t First();
    std::uint32_t Last();
    std::uint32_t Next();
    std::uint32_t Prev();
    // The first entry whose key is not below key.
    std::uint32_t Seek(const std::uint8_t* key);
    // The entries just after and just before (key, recNo), whether or not it is in the
    // index: how a table steps on from the record it stands on.
    std::uint32_t After(const std::uint8_t* key, std::uint32_t recNo);
    std::uint32_t Before(const std::uint8_t* key, std::uint32_t recNo);
    // Key of the entry reached; null past either end.
    const std::uint8_t* CurrentKey() const;

    struct Impl;

  private:
    explicit NdxIndex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kf
