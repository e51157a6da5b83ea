/*
 * Builds one reading of the seek row from the duration, the fraction and the width, and keeps no
 * state.
 */
#include "ui/panel/SeekRowPolicy.h"

#include "ui/panel/PanelTimeFormat.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SeekRowPolicy {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// The elapsed and remaining times' frames and the gaps around the bar.
constexpr double elapsedWidth = 34;
constexpr double remainingWidth = 38;
constexpr double gaps = 16;
constexpr double minimumBar = 40;

} // namespace

SeekRow seekRow(double duration, double progress, double width, bool rests)
{
    const double length = finiteOrZero(duration);
    SeekRow row;
    row.live = length > 0.25 && !rests;
    // The popover's 232 leaves 232 - 34 - 38 - 16 = 144 for the bar. Below a width of 128 the bar
    // stays at 40, so the row is then wider than asked.
    row.barWidth = std::max(finiteOrZero(width) - elapsedWidth - remainingWidth - gaps, minimumBar);
    if (!row.live) {
        row.elapsed = QStringLiteral("--:--");
        row.remaining = row.elapsed;
        return row;
    }
    const double shown = finiteOrZero(progress) * length;
    row.elapsed = PanelTimeFormat::timeLabel(shown);
    // A duration of 200 at 0.25 shows 50 elapsed and 150 remaining. A fraction above 1 would make
    // the rest negative, so it stops at 0.
    row.remaining = QLatin1Char('-') + PanelTimeFormat::timeLabel(std::max(length - shown, 0.0));
    return row;
}

} // namespace larkspin::SeekRowPolicy
