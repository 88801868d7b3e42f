#include "beside_place.h"

#include <algorithm>

namespace kf {

QPoint BesidePlace(const QRect& beside, const QSize& size, const QRect& screen, int spacing) {
    const int right = beside.right() + 1 + spacing;
    const int left = beside.left() - spacing - size.width();
    int x = right;
    if (right + size.width() > screen.right() + 1) {
        const bool moreOnLeft = beside.left() - screen.left() > screen.right() - beside.right();
        x = left >= screen.left() ? left
            : moreOnLeft          ? screen.left()
                                  : screen.right() + 1 - size.width();
    }
    const int lowest = std::max(screen.top(), screen.bottom() + 1 - size.height());
    return {x, std::clamp(beside.top(), screen.top(), lowest)};
}

}  // namespace kf
