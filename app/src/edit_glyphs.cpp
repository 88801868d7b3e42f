#include "edit_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace kf {
namespace {

using Draw = std::function<void(QPainter&)>;

const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kRed(192, 0, 0);

void First(QPainter& p) {
    p.setBrush(kNavy);
    p.setPen(Qt::NoPen);
    p.drawRect(3, 3, 2, 10);
    p.drawPolygon(QPolygon({QPoint(12, 3), QPoint(6, 8), QPoint(12, 13)}));
}

void Last(QPainter& p) {
    p.setBrush(kNavy);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(4, 3), QPoint(10, 8), QPoint(4, 13)}));
    p.drawRect(11, 3, 2, 10);
}

void Add(QPainter& p) {
    p.setBrush(kGreen);
    p.setPen(Qt::NoPen);
    p.drawRect(7, 2, 3, 12);
    p.drawRect(2, 7, 12, 3);
}

void Undo(QPainter& p) {
    p.setPen(QPen(kNavy, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(4, 7);
    arc.cubicTo(7, 2, 14, 4, 13, 9);
    arc.cubicTo(12, 13, 8, 13, 6, 12);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(7, 4), QPoint(3, 10)}));
}

void Erase(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(224, 224, 224));
    p.drawRect(4, 4, 8, 10);
    p.drawLine(3, 3, 13, 3);
    p.drawLine(6, 1, 10, 1);
    p.setPen(QPen(kRed, 2));
    p.drawLine(6, 7, 10, 11);
    p.drawLine(10, 7, 6, 11);
}

void Pack(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 224, 128));
    p.drawRect(3, 6, 10, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawPolygon(QPolygon({QPoint(5, 0), QPoint(11, 0), QPoint(8, 4)}));
    p.drawPolygon(QPolygon({QPoint(5, 16), QPoint(11, 16), QPoint(8, 12)}));
}

void Edit(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 9, 13);
    p.setPen(QColor(128, 128, 128));
    for (int y = 4; y <= 10; y += 3) p.drawLine(4, y, 9, y);
    p.setPen(QPen(QColor(200, 120, 0), 3));
    p.drawLine(7, 13, 14, 6);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(6, 15, 7, 13);
}

void Help(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawEllipse(1, 1, 14, 14);
    QFont font("Arial");
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, "?");
}

const std::map<std::string, Draw>& Drawings() {
    static const std::map<std::string, Draw> drawings = {
        {"first", First}, {"last", Last}, {"add", Add},   {"undo", Undo},
        {"erase", Erase}, {"pack", Pack}, {"edit", Edit}, {"help", Help},
    };
    return drawings;
}

// Grey, lighter shades of the picture, as a disabled button shows it.
QPixmap Greyed(const QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int grey = 128 + qGray(c) / 2;
            image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(c)));
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace

QPixmap EditorGlyph(const std::string& name, bool disabled) {
    const auto it = Drawings().find(name);
    if (it == Drawings().end()) return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        it->second(painter);
    }
    return disabled ? Greyed(pixmap) : pixmap;
}

}  // namespace kf
