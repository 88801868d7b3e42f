#pragma once

#include <string>

namespace kf {

// The folder an environment variable names, such as XDG_RUNTIME_DIR, without trailing "/";
// empty when it is unset or relative (a relative XDG folder is invalid).
std::string EnvFolder(const char* variable);

// One of the user's XDG base folders: the variable's folder, else HOME followed by inHome
// (like "/.cache"); empty when neither is set.
std::string XdgBaseFolder(const char* variable, const char* inHome);

}  // namespace kf
