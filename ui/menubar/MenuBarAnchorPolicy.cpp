#include "ui/menubar/MenuBarAnchorPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::MenuBarAnchorPolicy {

FrameRect frame(QSizeF size, const std::optional<FrameRect>& anchor, const FrameRect& screen)
{
    const double w = size.width();
    const double h = size.height();
    const bool usable = anchor && anchor->width > 0 && anchor->height > 0 && screen.minX() <= anchor->midX()
                        && anchor->midX() <= screen.maxX();
    double x = 0;
    double y = 0;
    if (usable) {
        x = anchor->midX() - w / 2;
        y = anchor->minY() - 6 - h;
    } else {
        x = screen.midX() - w / 2;
        y = screen.maxY() - h - 12;
    }
    // Lower bounds last: a panel larger than the area sticks to the left and
    // bottom margins.
    x = std::max(std::min(x, screen.maxX() - 8 - w), screen.minX() + 8);
    y = std::max(std::min(y, screen.maxY() - 6 - h), screen.minY() + 8);
    return {std::round(x), std::round(y), w, h};
}

} // namespace larkspin::MenuBarAnchorPolicy
