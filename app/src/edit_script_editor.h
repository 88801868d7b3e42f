#pragma once

#include <string>

namespace kf {

// Opens a submission script in the desktop's text editor without waiting for it: $VISUAL
// when set, else the desktop's default application for plain text. The ".sub" extension
// also names subtitle files, so the file's own type must not choose the program. When no text
// editor can be started, a message box says so and how to name one.
void OpenInTextEditor(const std::string& file);

}  // namespace kf
