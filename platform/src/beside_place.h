#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kf {

// Where a window of `size` (its frame included) goes so that it and the window at `beside`
// can both be read: on its right, `spacing` apart, where `screen` has room, else on its left,
// else against the screen's edge on the side with more room; level with its top as far as the
// screen allows.
QPoint BesidePlace(const QRect& beside, const QSize& size, const QRect& screen, int spacing);

}  // namespace kf
