#pragma once

#include <optional>

#include "kf/dbf.h"
#include "kf/list_keeper.h"
#include "kf/list_lock.h"
#include "kf/list_store.h"

namespace kf {

// The data module: the account table for the whole run, and the list it lives in: the list's
// lock, held for the run, the list on disk and in memory, and what puts its changes on disk.
// The main window's start-up opens them.
class Tdmod {
  public:
    Tdmod();

    TTzDbf misdatos;
    std::optional<TListLock> lock;
    std::optional<TListStore> list;
    std::optional<TListKeeper> keeper;
};

// Engine errors show their "Program halted." box through the program's message boxes and
// remove the run's files, the page with the password among them, before the process ends.
void InstallEngineHooks();

}  // namespace kf
