#pragma once

#include <QString>
#include <optional>
#include <string>

class QLineEdit;

namespace kf {

// Makes a line edit hold Windows-1252 text only: a typed or pasted edit that brings in a
// character the code page cannot hold is taken back, and a message box names the character.
void KeepToWindows1252(QLineEdit* box);

// The bytes to store for a text; when a character cannot be held, a message box names it and
// there is nothing to store.
std::optional<std::string> StorableText(const QString& text);

}  // namespace kf
