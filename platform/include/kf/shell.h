#pragma once

#include <functional>
#include <string>

namespace kf {

// Opens a file, a web address or a "mailto:" link with the desktop's default handler. The
// result is not waited for.
void ShellOpen(const std::string& target);

// Starts a program by command line (program and arguments separated by blanks) without
// waiting for it; false when it could not be started.
bool StartProgram(const std::string& commandLine);

// Tests see what would be opened instead of starting a handler; empty restores the desktop.
using ShellOpenHandler = std::function<void(const std::string& target)>;
void SetShellOpenHandler(ShellOpenHandler handler);

// Tests see the command lines instead of starting programs; the handler's result is
// StartProgram's. Empty restores starting them.
using StartProgramHandler = std::function<bool(const std::string& commandLine)>;
void SetStartProgramHandler(StartProgramHandler handler);

}  // namespace kf
