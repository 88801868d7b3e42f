#include "kf/toolbar_button.h"

#include <QIcon>

namespace kf {

TToolbarButton97::TToolbarButton97(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TToolbarButton97::SetGlyph(const QPixmap& normal, const QPixmap& disabled) {
    QIcon icon(normal);
    if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
    setIcon(icon);
    setIconSize(normal.size());
}

}  // namespace kf
