/*
 * Turns an index, a size and a time into one bar's rectangle and an opacity, keeping no state.
 */
#include "ui/notch/NotchLevelBarsPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::NotchLevelBarsPolicy {

QRectF bar(int index, double width, double height, bool active, bool reduceMotion, double seconds)
{
    if (index < 0 || index >= count || !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(seconds)) {
        return {};
    }
    double level = 0.58;
    if (active) {
        level = reduceMotion ? 0.86 : 0.72 + 0.28 * std::sin(index * 1.9 + seconds * 3.1);
    }
    // The outer bars touch both edges: at width 12 the step is 4.75, so the bars start at 0, 4.75
    // and 9.5.
    const double step = (width - 7.5) / 2 + 2.5;
    const double barHeight = std::max(heights[size_t(index)] * height * level, minimumHeight);
    return {index * step, height - barHeight, barWidth, barHeight};
}

double alpha(bool active) { return active ? 0.92 : 0.5; }

} // namespace larkspin::NotchLevelBarsPolicy
