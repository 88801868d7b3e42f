#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kf/exception.h"
#include "kf/seal_key.h"
#include "kf/unique_fd.h"

namespace kf {

// The account list could not be put on disk; `error` is the system's errno.
class EListNotSaved : public Exception {
  public:
    EListNotSaved(const std::string& fileName, int error);
    int Error() const { return error_; }

  private:
    int error_;
};

// The account list on disk and in memory. While the program runs the table lives in an
// anonymous in-memory file only; each change reaches the disk whole through Commit, through
// the one replace helper: sealed under the key of the access password when one is set, as
// the plain table otherwise. A sealed list wins over a plain table found beside it.
class TListStore {
  public:
    static constexpr const char* kPlainName = "data.dbf";
    static constexpr const char* kSealedName = "data.seal";
    static constexpr const char* kBackupName = "data.old";

    // Looks at the list in the folder: a sealed list is read and checked (ENotSealedList,
    // ESealedListVersion, ESealedListDamaged, ESealedListParameters) and waits for Unlock; a
    // plain table is read into memory; without either the memory file is empty. Throws
    // EFOpenError when a file cannot be read. Nothing on disk changes.
    explicit TListStore(std::string folder, const TKdfParams& params = kSealKdf);

    // There was no list on disk: the memory file starts empty.
    bool Fresh() const { return fresh_; }
    // A sealed list not opened yet.
    bool Locked() const { return sealedBytes_.has_value(); }
    // Opens the sealed list with the access password (its Windows-1252 bytes). Throws
    // EWrongAccessPassword, leaving the store locked.
    void Unlock(std::string_view password);
    // A plain table lay beside the sealed list; the first commit removes it.
    bool PlainBeside() const { return plainBeside_; }

    bool Sealed() const { return key_.has_value(); }
    // The in-memory file that holds the table.
    int Descriptor() const { return memory_.get(); }
    // The file on disk that holds the list now.
    std::string DiskFile() const;

    // Puts the table of the memory file on disk whole, sealed or plain, and removes a plain
    // table that a sealed list makes stale. Throws EListNotSaved.
    void Commit();
    // From now on sealed with a key of this password and a new salt (derived here, which takes
    // a moment); commits, and leaves no plain table and no backup in another form or under
    // another key. Throws EListNotSaved or ESealKeyNotMade.
    void SealWith(std::string_view password);
    // From now on plain: commits the plain table, removes the sealed list and turns the backup
    // plain too. Throws EListNotSaved.
    void Unseal();

  private:
    std::string PathOf(const char* name) const;
    void LoadMemory(std::string_view bytes);
    void RewriteBackup(const std::optional<TSealKey>& previous);

    std::string folder_;
    TKdfParams params_;
    UniqueFd memory_;
    std::optional<TSealKey> key_;
    // The checked bytes of a sealed list until Unlock, and the file they came from.
    std::optional<std::string> sealedBytes_;
    std::string sealedFrom_;
    bool plainBeside_ = false;
    bool fresh_ = false;
};

}  // namespace kf
