#pragma once

#include <QPixmap>
#include <string>

namespace kf {

// The account editor's toolbar pictures, 16 x 16, drawn by code: "first", "last", "add",
// "undo", "erase", "pack", "edit" and "help"; `disabled` gives the greyed picture.
QPixmap EditorGlyph(const std::string& name, bool disabled = false);

}  // namespace kf
