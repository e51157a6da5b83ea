#pragma once

#include <QRectF>
#include <QRegion>

// How the notch window moves and where it takes the pointer.
namespace larkspin::NotchWindowPolicy {

// How long an animated frame change takes.
inline constexpr double kEaseSeconds = 0.26;

// Where a frame change from `from` to `to` stands `seconds` after it began,
// on the cubic curve (0.2, 0.9, 0.3, 1.0); `to` once the time is up.
QRectF easedFrame(const QRectF& from, const QRectF& to, double seconds);

// The input region in the window system's pixels: `region` (window
// coordinates, logical pixels) grown to whole device pixels and kept inside
// the window; empty when nothing of it lies there.
QRegion inputShape(const QRectF& region, const QSizeF& windowSize, double devicePixelRatio);

} // namespace larkspin::NotchWindowPolicy
