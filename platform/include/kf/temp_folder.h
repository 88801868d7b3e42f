#pragma once

#include <string>

#include "kf/exception.h"

namespace kf {

// The temporary folder is not safe to hold passwords in.
class ETempFolderUnsafe : public Exception {
  public:
    explicit ETempFolderUnsafe(const std::string& folder);
};

// The user's private temporary folder, ending in '/': "keyfarer-<uid>" under
// XDG_RUNTIME_DIR when that is a real folder of the user's with mode 0700, else under the
// system temporary folder; when another user holds that name there (or it is not a real
// folder), "keyfarer" under the user's cache folder (XDG_CACHE_HOME, else ~/.cache) instead. It is
// created with mode 0700, its missing parents too; an existing one must be a real folder owned by
// the user, and is tightened to 0700. Throws ETempFolderUnsafe otherwise.
std::string PrivateTempFolder();

}  // namespace kf
