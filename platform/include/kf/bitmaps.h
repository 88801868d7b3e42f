#pragma once

#include <QPixmap>
#include <string>

namespace kf {

// The program's bitmap resources, drawn by code: "BITMAP_256" (320 x 240, horizontal blue
// streaks) and "WELCOME" (198 x 59, the welcome that names the product and says to start
// with Edit List). An unknown name gives a null pixmap.
QPixmap LoadBitmapResource(const std::string& name);

}  // namespace kf
