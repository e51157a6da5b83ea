#pragma once

#include <QMatrix4x4>
#include <QSizeF>

// What a view draws of a value in motion. Springs run on long after their
// motion has shrunk below a device pixel; drawing every such step repaints
// a whole list, or paints a desktop-lyrics line again, for a change no one
// can see. A view draws a moving value only in whole steps of what shows (a
// device pixel of travel, a level of opacity), counted from where the value
// comes to rest, so that frames in which nothing visibly moved are not drawn
// and the value at rest is drawn exactly as before.
namespace larkspin::FramePolicy {

// One level of an 8-bit channel: the smallest change of opacity that shows.
inline constexpr double opacityLevel = 1.0 / 255.0;

// `value` on the grid of whole `step`s counted from `target`: `target` itself
// once the value has come to rest there. A step that is not above 0 or not a
// number leaves the value as it is.
double stepped(double value, double target, double step);

// Whether a row of `size` drawn under `drawn` would visibly move under
// `live`: one of its corners lands half a device pixel or more away.
bool visiblyMoved(const QMatrix4x4& drawn, const QMatrix4x4& live, QSizeF size, double displayScale);

} // namespace larkspin::FramePolicy
