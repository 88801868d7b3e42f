#include "kf/bitmaps.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "kf/classic_font.h"

namespace kf {
namespace {

// Each row gets its own shade of blue; a small fixed generator keeps the picture the same
// on every run.
QPixmap BlueStreaks() {
    QImage image(320, 240, QImage::Format_RGB32);
    std::uint32_t state = 0x2545F491u;
    int shade = 120;
    for (int y = 0; y < image.height(); ++y) {
        state = state * 1664525u + 1013904223u;
        shade += static_cast<int>((state >> 24) % 41) - 20;
        shade = std::clamp(shade, 70, 200);
        const QRgb row = qRgb(shade / 6, shade / 3, shade);
        for (int x = 0; x < image.width(); ++x) {
            const int ripple = static_cast<int>((x * 7 + y * 3) % 23) - 11;
            const int blue = std::clamp(shade + ripple, 0, 255);
            image.setPixel(x, y, ripple > 8 ? qRgb(qRed(row), qGreen(row), blue) : row);
        }
    }
    return QPixmap::fromImage(image);
}

// A line centred in its box at its design size, or at the largest smaller size at which it
// fits: fonts differ from machine to machine, and a cut welcome reads badly.
void DrawFittingLine(QPainter& painter, const QRect& box, QFont font, const QString& text) {
    constexpr int kMargin = 4;
    while (font.pixelSize() > 6 &&
           QFontMetrics(font).boundingRect(text).width() > box.width() - 2 * kMargin)
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
}

QPixmap Welcome() {
    QPixmap pixmap(198, 59);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, 59);
    gradient.setColorAt(0, QColor(0, 0, 128));
    gradient.setColorAt(1, QColor(0, 64, 192));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setFamilies(ClassicSansSerifFamilies());
    font.setPixelSize(13);
    font.setBold(true);
    DrawFittingLine(painter, QRect(0, 6, 198, 22), font, "Welcome to Morvale Keyfarer!");
    font.setBold(false);
    font.setPixelSize(11);
    DrawFittingLine(painter, QRect(0, 30, 198, 22), font, "Click Edit List to get started.");
    return pixmap;
}

}  // namespace

QPixmap LoadBitmapResource(const std::string& name) {
    if (name == "BITMAP_256") return BlueStreaks();
    if (name == "WELCOME") return Welcome();
    return {};
}

}  // namespace kf
