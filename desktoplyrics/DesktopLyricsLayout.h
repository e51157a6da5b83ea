#pragma once

#include "core/FrameRect.h"

#include <QList>

// How other windows sit over a desktop-lyrics stage: how much of its text they
// hide and whether one of them fills a display. Pure.
namespace larkspin::DesktopLyricsLayout {

// One on-screen window of another process, in the same coordinates as the
// rectangles it is compared with.
struct Window {
    FrameRect bounds;
    int layer = 0; // the window level; 0 is ordinary application windows
    double alpha = 1;

    bool operator==(const Window&) const = default;
};

// The share (0 to 1) of the text rectangle that ordinary, visible windows
// cover, sampled on a 32 × 12 grid of points; 0 for a rectangle without a
// positive width and height.
double coveredFraction(const FrameRect& text, const QList<Window>& windows);

// A window fills a display when its bounds reach to within 2 points of each
// of the display's edges.
bool fillsDisplay(const FrameRect& window, const FrameRect& display);

} // namespace larkspin::DesktopLyricsLayout
