#include "ui/setup/SetupWindowPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SetupWindowPolicy {

double settingsHeight(std::optional<double> stored)
{
    if (!stored || !std::isfinite(*stored) || *stored <= 0) {
        return defaultHeight;
    }
    return std::clamp(*stored, minimumHeight, maximumHeight);
}

Box clearOf(const Box& area, const Box& window, const std::optional<Box>& panel)
{
    if (!panel) {
        return window;
    }
    const bool overlaps = panel->x < window.x + window.width && window.x < panel->x + panel->width &&
                          panel->y < window.y + window.height && window.y < panel->y + panel->height;
    constexpr int gap = 12;
    const int below = panel->y + panel->height + gap;
    if (!overlaps || below + window.height > area.y + area.height) {
        return window;
    }
    return Box{window.x, below, window.width, window.height};
}

Box firstPlace(const Box& area, int width, int height, const std::optional<Box>& panel)
{
    return clearOf(area, Box{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height},
                   panel);
}

} // namespace larkspin::SetupWindowPolicy
