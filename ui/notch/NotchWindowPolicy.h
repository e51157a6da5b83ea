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

// What shows of the window: the pill as drawn (window coordinates, logical
// pixels), its top corners rounded by `topRadius` and its bottom ones by
// `bottomRadius`, as the window system's pixels whose centres it covers.
// A window manager may frame the window in an opaque parent, so even under a
// compositor the transparent parts would not show what lies below.
QRegion pillShape(const QRectF& pill, double topRadius, double bottomRadius, double devicePixelRatio);

} // namespace larkspin::NotchWindowPolicy
