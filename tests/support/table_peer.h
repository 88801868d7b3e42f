#pragma once

// The table engine's inside, for the tests of the engine and its index and nothing else: the
// engine of table/src, private to the table library, and the work area behind a component.
// A test reaches it by linking kf_table_peer.
#include "dbf_engine.h"
#include "kf/dbf.h"

namespace kf {

class TablePeer {
  public:
    using Area = dbf::WorkArea;

    // The work area of an open component.
    static Area& AreaOf(const TTzODbf& table) { return *table.Area(); }

    // How many tables the engine's work areas hold open.
    static int OpenTables() {
        int open = 0;
        for (int n = 1; n <= dbf::kMaxWorkAreas; ++n) open += dbf::Area(n) != nullptr;
        return open;
    }

    // The engine as a new process finds it: no table open and the default settings.
    static void ResetEngine() {
        dbf::CloseAll();
        dbf::Config() = dbf::Settings{};
    }
};

}  // namespace kf
