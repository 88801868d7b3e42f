#pragma once

#include <optional>
#include <string>

namespace kf {

// The two registry roots the programs use.
enum class RegRoot { LocalMachine, CurrentUser };

// The file that stands in for the registry: "keyfarer/registry.ini" in XDG_CONFIG_HOME,
// else in ~/.config.
std::string SettingsStorePath();

// A string value under a key such as "Software\Morvale\Netfarer\". Key paths keep their
// registry form; letter case and trailing "\" do not matter. Empty when the key, the value
// or the store is missing or unreadable.
std::optional<std::string> ReadRegValue(RegRoot root, const std::string& key,
                                        const std::string& name);

// Stores a string value, creating the key and the store when missing. The store is
// replaced atomically; false when it cannot be written.
bool WriteRegValue(RegRoot root, const std::string& key, const std::string& name,
                   const std::string& value);

}  // namespace kf
