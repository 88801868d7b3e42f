#pragma once

#include <QIcon>

namespace kf {

// The product's icon, a golden key, for every window of the programs; setup installs the
// same picture as "keyfarer.png" for the menu entries.
QIcon ProductIcon();

}  // namespace kf
