#pragma once

#include <string>
#include <string_view>

namespace kf {

// Set before the program starts, this points the update check at another server (a local
// one for trying the update out): "http://host:port/folder/". Files on disk cannot change
// it, and the shipped addresses stay as they are.
inline constexpr const char* kUpdateBaseVariable = "KEYFARER_UPDATE_BASE";

// The base address given in the environment; empty when none is given or when it is not
// an "http://" address.
std::string UpdateBaseFromEnvironment();

// The address of a stored (scrambled) update address: the shipped one, or, under a non-empty
// base, the same file name in the base's folder.
std::string UpdateAddress(std::string_view stored, const std::string& base);

}  // namespace kf
