#pragma once

#include <string>

namespace kf {

// Opens a submission script in the desktop's text editor without waiting for it: $VISUAL
// when set, else the desktop's default application for plain text. The ".sub" extension
// also names subtitle files, so the file's own type must not choose the program.
void OpenInTextEditor(const std::string& file);

}  // namespace kf
