#pragma once

#include "core/FrameRect.h"

#include <QList>
#include <QRect>
#include <QRegion>

// How a stage window moves and which of it shows. Pure.
namespace larkspin::DesktopStageWindowPolicy {

inline constexpr double glideSeconds = 0.45;

enum class Move { none, glide, jump };

// A window already at the frame stays; it glides when asked and only its
// position changes; otherwise it jumps there.
Move move(const FrameRect& current, const FrameRect& target, bool glide);

// Where a glide from `from` to `to` stands after `seconds`: along the timing
// curve through (0.2, 0.9) and (0.25, 1.0), at `to` from glideSeconds on.
FrameRect glideFrame(const FrameRect& from, const FrameRect& to, double seconds);

// What the window of `geometry` keeps of itself once the `covered` rectangles
// (both in the window system's coordinates, top left, y down) are cut out, in
// the window's own coordinates.
QRegion shape(const QRect& geometry, const QList<QRect>& covered);

} // namespace larkspin::DesktopStageWindowPolicy
