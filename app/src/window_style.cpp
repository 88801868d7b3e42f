#include "kf/window_style.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "kf/bitmaps.h"

namespace kf {

void ApplyWindowFont(QWidget* window) {
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    window->setFont(font);
}

void MakeFixedDialog(QWidget* window, int width, int height, bool helpButton) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (helpButton) flags |= Qt::WindowContextHelpButtonHint;
    window->setWindowFlags(flags);
    window->setFixedSize(width, height);
    ApplyWindowFont(window);
    CentreOnScreen(window);
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void PaintBackground(QWidget* window) {
    QPainter painter(window);
    painter.drawPixmap(window->rect(), LoadBitmapResource("BITMAP_256"));
}

}  // namespace kf
