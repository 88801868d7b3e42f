#pragma once

#include <string>

#include "kf/exception.h"

namespace kf {

// This run's own folder could not be made.
class ERunFolderNotMade : public Exception {
  public:
    explicit ERunFolderNotMade(const std::string& folder);
};

// This run's own folder inside the user's private folder (PrivateTempFolder), ending in '/',
// mode 0700, made at the first call. The run holds a lock on it while it lives, which is how
// a later run tells a folder of a run that died: making a run folder first removes those, and
// files left loose in the private folder. Every file of the folder and the folder itself are
// removed at normal exit, on SIGTERM, SIGINT, SIGHUP and SIGQUIT, and by RemoveRunFolder.
// Throws ETempFolderUnsafe or ERunFolderNotMade.
std::string RunFolder();

// Empties and removes this run's folder now; a later RunFolder makes a new one.
// Async-signal-safe.
void RemoveRunFolder();

}  // namespace kf
