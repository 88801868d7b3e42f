#pragma once

#include <string>

namespace kf {

// Turns core dumps off and marks the process not dumpable: it holds passwords.
void HardenProcess();

// Keeps a file that holds secrets from outliving the process: it is emptied and removed at
// normal exit, at std::exit and on SIGTERM, SIGINT or SIGHUP. The last few files given count.
void GuardSecretFile(const std::string& path);

// Empties and removes every guarded file now (async-signal-safe).
void RemoveSecretFiles();

}  // namespace kf
