#pragma once

#include <QRectF>

#include <array>

// The notch's three level bars, standing on the bottom edge of their
// drawing: while the song plays each ripples with a phase of its own, paused
// they rest at 0.58 of their height, half transparent. Pure.
namespace larkspin::NotchLevelBarsPolicy {

inline constexpr int count = 3;
inline constexpr std::array<double, count> heights{0.5, 1.0, 0.7};
inline constexpr double barWidth = 2.5;
inline constexpr double minimumHeight = 2;
// Bar `index` (0 to 2) of a width x height drawing at `seconds`; an empty
// rectangle for an index out of range or a size that is not finite.
QRectF bar(int index, double width, double height, bool active, bool reduceMotion, double seconds);
double alpha(bool active);

} // namespace larkspin::NotchLevelBarsPolicy
