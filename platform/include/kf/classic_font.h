#pragma once

#include <QStringList>

namespace kf {

// "MS Sans Serif", the face the windows are designed in, then faces of its width for where it
// is not installed: the desktop's own fallback is wider and pushes text out of its boxes.
QStringList ClassicSansSerifFamilies();

}  // namespace kf
