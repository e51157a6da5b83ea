#pragma once

#include "core/FrameRect.h"

#include <QPointF>

#include <optional>

class QScreen;
class QWindow;

// Screens in bottom-left coordinates: the one conversion point between Qt's
// top-left screen space and the placement rules.
namespace larkspin::ScreenGeometry {

// Height of the primary screen (0 without one).
double primaryHeight();
// The screen's usable area (without panels and docks).
FrameRect visibleFrame(const QScreen& screen);
// The window's screen, else the primary screen; none without any screen.
QScreen* screenFor(const QWindow* window);
// Where the pointer is.
QPointF pointerLocation();

} // namespace larkspin::ScreenGeometry
