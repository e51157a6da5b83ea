#pragma once

#include <QString>

#include <optional>

namespace larkspin::VolumeHudPolicy {

// The read-out's forms, in this order: a dimmed square over a cover, a
// capsule meter anchored at its trailing or its leading side, and a
// horizontal band.
enum class Style { cover, lane, leadingLane, band };

using Level = std::optional<double>;

// A level that is not a number counts as none.
bool isVisible(Level level);
// 0 for none or at most 0, 1 above 1, else the level.
double fillFraction(Level level);
// A level at or beyond either end.
bool isAtEdge(Level level);
// "speaker.slash.fill" for none or at most 0, then one, two and three waves
// from above 0, from 0.34 and from 0.67.
QString glyph(Level level);

// The vertical meter: its fill never shorter than the track is wide, and the
// track a little wider at an end (not under reduce motion).
double fillHeight(double trackWidth, double trackHeight, double fraction);
double trackFrameWidth(double trackWidth, bool atEdge, bool reduceMotion);

// The meter's scale: smaller while hidden, a pop at an end. The leading lane
// does not scale under reduce motion; the band pops even then.
double scale(Style style, Level level, bool reduceMotion);
// The lanes slide in from their anchored edge: +6 trailing, -6 leading.
double horizontalOffset(Style style, Level level, bool reduceMotion);

// The cover form, measured from the shorter side it is offered.
struct Cover {
    double side;
    double trackWidth;
    double glyphSize;
    double trackHeight;
    double spacing;
};
Cover cover(double width, double height);

} // namespace larkspin::VolumeHudPolicy
