#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kf {

// The desktop services setup calls on besides message boxes; tests answer and observe them.
struct SetupHooks {
    // Starts a program without waiting; failures are ignored.
    std::function<void(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder)>
        startProgram;
    // The folder browser, opened on the selection or its nearest existing parent: the chosen
    // folder, or nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& title,
                                             const std::string& selection)>
        browseFolder;
    // Free bytes where the folder is or will be, -1 when unknown.
    std::function<std::int64_t(const std::string& folder)> freeSpace;
};

// The hooks backed by the real desktop.
SetupHooks DesktopSetupHooks();

}  // namespace kf
