/*
 * Works out the settings window's height from a stored value, and a window position clear of a
 * panel.
 */
#include "ui/setup/SetupWindowPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SetupWindowPolicy {

double settingsHeight(std::optional<double> stored)
{
    // NaN must be caught here: std::clamp would hand it back.
    if (!stored || !std::isfinite(*stored) || *stored <= 0) {
        return defaultHeight;
    }
    return std::clamp(*stored, minimumHeight, maximumHeight);
}

QRect clearOf(const QRect& area, const QRect& window, const std::optional<QRect>& panel)
{
    constexpr int gap = 12;
    if (!panel || !panel->intersects(window)) {
        return window;
    }
    // With a panel at y 0 and 300 high, the window's top lands at 312.
    const QRect below = window.translated(0, panel->y() + panel->height() + gap - window.y());
    return below.bottom() > area.bottom() ? window : below;
}

QRect firstPlace(const QRect& area, QSize size, const std::optional<QRect>& panel)
{
    QRect centred(QPoint(), size);
    centred.moveCenter(area.center());
    return clearOf(area, centred, panel);
}

} // namespace larkspin::SetupWindowPolicy
