#pragma once

#include <string>
#include <vector>

#include "kf/setup_hooks.h"

namespace kf {

// Setup from its folder (ending with "/"): the dialog as a modal window, then the exit
// clean-up whatever happened in it.
void RunSetup(const std::string& folder, const SetupHooks& hooks);

// Deletes the payload but "uninst.exe" from setup's folder and starts
// "uninst.exe setup.exe" there; failures are ignored.
void ExitCleanup(const std::string& folder, const std::vector<std::string>& payload,
                 const SetupHooks& hooks);

}  // namespace kf
