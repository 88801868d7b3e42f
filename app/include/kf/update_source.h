#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "kf/minisign.h"

namespace kf {

// Set before the program starts, this points the update check at another server (a local
// one for trying the update out): "http://host:port/folder/". Files on disk cannot change
// it, and the shipped addresses stay as they are.
inline constexpr const char* kUpdateBaseVariable = "KEYFARER_UPDATE_BASE";

// The base address given in the environment; empty when none is given or when it is not
// an "http://" address.
std::string UpdateBaseFromEnvironment();

// Set before the program starts, this replaces the maker's key, built into the program, that
// every downloaded script set must be signed with: the base64 line of a minisign public key
// file. For tests and for people who run their own update server.
inline constexpr const char* kUpdateKeyVariable = "KEYFARER_UPDATE_KEY";

// The key the environment gives, else the maker's; none when the given key is malformed,
// and then no downloaded script set is trusted.
std::optional<MinisignKey> UpdateKeyFromEnvironment();

// The maker's key, built into the program.
MinisignKey BuiltInUpdateKey();

// How the update check runs, chosen when the program starts.
struct TUpdateSettings {
    // The update server's base address; empty for the shipped addresses.
    std::string Base;
    // The key downloaded script sets must be signed with; none trusts no download.
    std::optional<MinisignKey> Key;
    // The whole check ends after this long, whatever the server sends.
    std::chrono::milliseconds Deadline = std::chrono::seconds(60);
};

// The base address and the key the environment gives, with the check's own deadline.
TUpdateSettings UpdateSettingsFromEnvironment();

// The address of a stored (scrambled) update address: the shipped one, or, under a non-empty
// base, the same file name in the base's folder.
std::string UpdateAddress(std::string_view stored, const std::string& base);

// The address of the signature published for a file: the file's address with ".minisig".
std::string SignatureAddress(const std::string& address);

}  // namespace kf
