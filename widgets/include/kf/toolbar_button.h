#pragma once

#include <QPixmap>
#include <QToolButton>

namespace kf {

// A flat toolbar button with the hand cursor, showing its picture (and a second picture
// while disabled, when it has one).
class TToolbarButton97 : public QToolButton {
    Q_OBJECT
  public:
    explicit TToolbarButton97(QWidget* parent = nullptr);

    void SetGlyph(const QPixmap& normal, const QPixmap& disabled = {});
};

}  // namespace kf
