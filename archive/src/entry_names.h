#pragma once

#include <string>

#include "kf/compressed_file_info.h"

namespace kf {

bool ListHolds(const TEntryList& list, const std::string& name);

// An entry name or folder with every "\" turned into the platform's "/".
std::string PlatformPath(std::string name);

// Everything up to and including the last "/"; empty when there is none.
std::string FolderPart(const std::string& path);

}  // namespace kf
