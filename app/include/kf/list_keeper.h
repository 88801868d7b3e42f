#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kf/guarded_bytes.h"
#include "kf/list_store.h"

namespace kf {

class TTzDbf;

// Puts each change of the account table on disk once, before the program goes on: the table
// tells it of every change it stores, and an action of the person that makes several changes
// (the editor's save, an import) holds a TListAction so that they reach the disk together,
// when it ends. A failure is said in a message box and tried again at the next change.
class TListKeeper {
  public:
    // Hooks the table's OnStored.
    TListKeeper(TTzDbf& table, TListStore& store);
    ~TListKeeper();
    TListKeeper(const TListKeeper&) = delete;
    TListKeeper& operator=(const TListKeeper&) = delete;

    // The list is sealed with the access password.
    bool Sealed() const { return store_.Sealed(); }
    // The file on disk that holds the list now.
    std::string DiskFile() const { return store_.DiskFile(); }
    // The access password to seal the list with at the next commit; an empty one unseals it.
    void SetAccessPassword(std::string_view password);
    // Puts what changed on disk now; false, after its message, when it could not.
    bool Commit();
    // Puts the whole list on disk now, changed or not (a new list, one left untidy).
    bool SaveNow();

  private:
    friend class TListAction;
    void Changed();

    TTzDbf& table_;
    TListStore& store_;
    int actions_ = 0;
    bool changed_ = false;
    std::optional<TGuardedBytes> newPassword_;
};

// An action of the person: its changes reach the disk when the outermost action ends. A null
// keeper (a table of no list) makes it do nothing.
class TListAction {
  public:
    explicit TListAction(TListKeeper* keeper);
    ~TListAction();
    TListAction(const TListAction&) = delete;
    TListAction& operator=(const TListAction&) = delete;

  private:
    TListKeeper* keeper_;
};

}  // namespace kf
