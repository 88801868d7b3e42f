#include "window_picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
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

}  // namespace

QImage WindowPicture(QWidget& window) {
    if (QGuiApplication::platformName() != "xcb") return window.grab().toImage();
    window.raise();
    window.activateWindow();
    // The frame comes when the window manager has taken the window in; without one the
    // picture is the bare window.
    QElapsedTimer waited;
    waited.start();
    while (window.frameGeometry() == window.geometry() && waited.elapsed() < 5000) Settle(20);
    Settle(300);
    const QRect frame = window.frameGeometry();
    return window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

}  // namespace kf
