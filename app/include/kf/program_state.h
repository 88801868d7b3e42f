#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kf/compress.h"
#include "kf/plain_text.h"

namespace kf {

class TListKeeper;

// The program-wide state: the main window owns it for the whole run and lends it to the
// account editor and the update check. Texts start empty.
struct TProgramState {
    // Loaded from the first record at start-up, changed by the account editor.
    std::string AccessPassword;
    // Equals AccessPassword once the user has given it in this run.
    std::string AcceptedPassword;
    // The index and the connection page in the run's temporary folder.
    std::string IndexPath;
    std::string PagePath;
    // The connection page template's version code, set by each connection.
    std::string VersionCode;
    // The "*.sub" files of the program folder, found at start-up.
    std::vector<std::string> ServiceList;
    // The archive's entries other than the template, from the last listing.
    TEntryList ArchiveEntries;
    std::optional<TextLines> PageTemplate;
    // Every support file expanded in this run, deleted at close.
    std::set<std::string> ExpandedFiles;
    // Puts the account list's changes on disk; none for a table of no list.
    TListKeeper* Keeper = nullptr;
};

}  // namespace kf
