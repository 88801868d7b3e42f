#pragma once

#include <string>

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

}  // namespace kf
