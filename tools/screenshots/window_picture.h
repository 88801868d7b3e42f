#pragma once

#include <QImage>

class QWidget;

namespace kf {

// The window as the screen shows it. On an X server, after the window manager has framed it,
// the picture is taken from the screen and shows the title bar and frame; on Qt's offscreen
// platform it is the window's own drawing.
QImage WindowPicture(QWidget& window);

}  // namespace kf
