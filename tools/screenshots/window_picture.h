#pragma once

#include <QImage>
#include <initializer_list>

class QWidget;

namespace kf {

// The window as the screen shows it. On an X server, after the window manager has framed it,
// the picture is taken from the screen and shows the title bar and frame; on Qt's offscreen
// platform it is the window's own drawing.
QImage WindowPicture(QWidget& window);

// Windows as the screen shows them together, such as a window with its menu or a message box
// open over it: the area they cover, from the screen on an X server, put together from their
// own drawings off screen.
QImage WindowsPicture(std::initializer_list<QWidget*> windows);

}  // namespace kf
