#pragma once

#include <optional>
#include <string>

#include "kf/unique_fd.h"

namespace kf {

// The lock file beside the account list. A running program holds it for its whole run, so
// that a second program never opens the same list and the uninstaller can tell that one runs.
inline constexpr const char* kListLockName = "data.lock";

class TListLock {
  public:
    // Takes the lock of the list in `folder` (created 0600 when missing, never through a
    // link); nullopt when another process holds it. Throws EFCreateError when the lock file
    // cannot be opened.
    static std::optional<TListLock> Take(const std::string& folder);

  private:
    explicit TListLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// Whether a running program holds the lock of the list in `folder`.
bool ListLockHeld(const std::string& folder);

}  // namespace kf
