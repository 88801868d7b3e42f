#pragma once

#include <QString>
#include <chrono>

namespace kf {

// Puts the text on the clipboard, not on the primary selection, marked for clipboard managers
// as a secret not to keep ("x-kde-passwordManagerHint" = "secret"). When the clearing time
// has passed, the clipboard is emptied if it still holds this copy.
void CopyWithClearing(const QString& text);

// Empties the clipboard now if it still holds the last copy; at the program's end.
void ClearCopiedText();

// Ten seconds unless set (tests set a short one).
void SetClipboardClearingTime(std::chrono::milliseconds time);

}  // namespace kf
