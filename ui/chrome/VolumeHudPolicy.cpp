/*
 * Turns a volume level and a read-out style into the glyph name and measurements the read-out is
 * drawn with. The functions are pure, and those that take a level rely on isVisible to sort out
 * none and NaN, so a hidden level is empty but not at an edge.
 */
#include "ui/chrome/VolumeHudPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::VolumeHudPolicy {

namespace {

bool isLane(Style style)
{
    return style == Style::lane || style == Style::leadingLane;
}

} // namespace

bool isVisible(Level level)
{
    // Comparisons with NaN are false, so without this test glyph would fall through to three
    // waves.
    return level && !std::isnan(*level);
}

double fillFraction(Level level)
{
    if (!isVisible(level) || *level <= 0)
        return 0;
    return std::min(*level, 1.0);
}

bool isAtEdge(Level level)
{
    return isVisible(level) && (*level <= 0 || *level >= 1);
}

QString glyph(Level level)
{
    if (!isVisible(level) || *level <= 0)
        return QStringLiteral("speaker.slash.fill");
    if (*level < 0.34)
        return QStringLiteral("speaker.wave.1.fill");
    if (*level < 0.67)
        return QStringLiteral("speaker.wave.2.fill");
    return QStringLiteral("speaker.wave.3.fill");
}

double fillHeight(double trackWidth, double trackHeight, double fraction)
{
    // With a track 6 wide and 50 high, a fraction of 0.05 gives 2.5, raised to 6.
    return std::max(trackWidth, trackHeight * fraction);
}

double trackFrameWidth(double trackWidth, bool atEdge, bool reduceMotion)
{
    return atEdge && !reduceMotion ? trackWidth + 1.5 : trackWidth;
}

double scale(Style style, Level level, bool reduceMotion)
{
    const bool visible = isVisible(level);
    const bool atEdge = isAtEdge(level);
    if (style == Style::band)
        return !visible ? 0.92 : atEdge ? 1.05 : 1;
    if (style == Style::leadingLane && reduceMotion)
        return 1;
    // Under reduce motion the cover and the trailing lane lose the pop but still shrink to 0.9
    // while hidden.
    return !visible ? 0.9 : atEdge && !reduceMotion ? 1.04 : 1;
}

double horizontalOffset(Style style, Level level, bool reduceMotion)
{
    if (!isLane(style) || isVisible(level) || reduceMotion)
        return 0;
    return style == Style::lane ? 6 : -6;
}

Cover cover(double width, double height)
{
    // A negative size counts as 0. For 120 by 80 the side is 80, under 90, so the track is 6 wide
    // and 40 high.
    const double side = std::max(std::min(width, height), 0.0);
    const bool large = side >= 90;
    return Cover{
        .side = side,
        .trackWidth = large ? 8.0 : 6.0,
        .glyphSize = large ? 12.0 : 10.0,
        .trackHeight = side * 0.5,
        .spacing = side * 0.08,
    };
}

} // namespace larkspin::VolumeHudPolicy
