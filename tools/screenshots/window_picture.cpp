#include "window_picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace kf {
namespace {

// Lets the window manager and the program draw for a while.
void Settle(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

// The frame comes when the window manager has taken the window in; without one the picture
// is the bare window. Pop-up menus get none.
void AwaitFrame(QWidget& window) {
    if (window.windowType() == Qt::Popup) return;
    QElapsedTimer waited;
    waited.start();
    while (window.frameGeometry() == window.geometry() && waited.elapsed() < 5000) Settle(20);
}

QImage ScreenArea(QWidget& window, const QRect& area) {
    return window.screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

}  // namespace

QImage WindowPicture(QWidget& window) {
    if (QGuiApplication::platformName() != "xcb") return window.grab().toImage();
    window.raise();
    window.activateWindow();
    AwaitFrame(window);
    Settle(300);
    return ScreenArea(window, window.frameGeometry());
}

QImage WindowsPicture(std::initializer_list<QWidget*> windows) {
    const bool onScreen = QGuiApplication::platformName() == "xcb";
    if (onScreen) {
        for (QWidget* w : windows) AwaitFrame(*w);
        Settle(300);
    }
    QRect area;
    for (QWidget* w : windows) area |= w->frameGeometry();
    if (onScreen) return ScreenArea(**windows.begin(), area);
    QImage picture(area.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (QWidget* w : windows) painter.drawPixmap(w->pos() - area.topLeft(), w->grab());
    return picture;
}

}  // namespace kf
