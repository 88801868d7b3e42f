#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

// Where the running program listens for the login host: a fixed name in the user's private
// folder (PrivateTempFolder), which only the user can enter. Throws ETempFolderUnsafe.
std::string LoginSocketPath();

// Sends one message to the program listening at path and returns its answer; nothing when
// no program listens there, it answers nothing, or not within the time. Throws
// ELoginFrameTooLong or ELoginFrameCut for an answer that breaks the framing.
std::optional<std::string> AskProgram(const std::string& path, std::string_view message,
                                      std::chrono::milliseconds time);

}  // namespace kf
