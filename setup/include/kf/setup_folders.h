#pragma once

#include <string>

#include "kf/exception.h"

namespace kf {

// The folder with a trailing "/".
std::string WithSeparator(std::string folder);

// The user's data folder: XDG_DATA_HOME, else ~/.local/share; empty when neither is known.
std::string UserDataFolder();

// The parent folder from the settings store ("ProgramFilesDir" of the two Windows keys),
// else the user's data folder, else the home folder; followed by "/Keyfarer".
std::string DefaultInstallFolder();

// The Start Menu folder from the settings store, else the user's applications folder.
std::string StartMenuFolder();

// The folder itself when it exists, else its nearest existing parent; empty for an empty or
// relative path none of whose parents exists.
std::string NearestExistingFolder(const std::string& folder);

// Creates the folder and every missing parent; failures show later, when the folder is used.
// The folders it makes are writable by their owner alone.
void CreateFolderChain(const std::string& folder);

// Takes the write permission from the group and from others: what setup installs only its
// owner may change (a script planted among the installed ones would receive passwords).
// Failures are ignored.
void RemoveOthersWrite(const std::string& path);

// A file or folder that setup installs cannot be made the user's alone.
class ENotYoursAlone : public Exception {
  public:
    explicit ENotYoursAlone(const std::string& path);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Makes the install folder (a name ending in "/"), or an installed file, the user's alone: it
// must be a real one, not a link, that the user owns, and the write permission is taken from
// the group and from others. Throws ENotYoursAlone when it is not, or when the permissions
// cannot be changed.
void MakeYoursAlone(const std::string& path);

}  // namespace kf
