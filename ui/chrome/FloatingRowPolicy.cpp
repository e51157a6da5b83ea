/*
 * Works out the row's place and the pointer's nearness by pure arithmetic on frames, with y
 * growing upwards and no state kept.
 */
#include "ui/chrome/FloatingRowPolicy.h"

#include <algorithm>

namespace larkspin::FloatingRowPolicy {

namespace {

// The row window's transparent band below its glyphs and above them.
constexpr double lowerBand = 10 + 32 + 26;

FrameRect united(const FrameRect& a, const FrameRect& b)
{
    const double x = std::min(a.minX(), b.minX());
    const double y = std::min(a.minY(), b.minY());
    return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

} // namespace

FrameRect rowFrame(const FrameRect& parent)
{
    // For a parent with midX 250 and minY 500 the row starts at x 115 and y 432; its height of 68
    // brings its top back to 500.
    return {parent.midX() - rowWidth / 2, parent.minY() - lowerBand, rowWidth, rowHeight};
}

bool fitsOnScreen(const FrameRect& row, const FrameRect& screenVisible)
{
    // A row at y 432 needs usable area from below 450: 449 passes, 450 does not.
    return screenVisible.minY() < row.minY() + 26 - 8;
}

bool pointerNear(std::optional<FrameRect> row, std::optional<FrameRect> parent, QPointF pointer)
{
    std::optional<FrameRect> area;
    for (const std::optional<FrameRect>& frame : {row, parent}) {
        // A missing or empty frame must not stretch the union towards its origin.
        if (frame && frame->width > 0 && frame->height > 0) {
            area = area ? united(*area, *frame) : *frame;
        }
    }
    if (!area) {
        return false;
    }
    const FrameRect grown{area->x - pointerMargin, area->y - pointerMargin, area->width + 2 * pointerMargin,
                          area->height + 2 * pointerMargin};
    return pointer.x() >= grown.minX() && pointer.x() < grown.maxX() && pointer.y() >= grown.minY()
           && pointer.y() < grown.maxY();
}

} // namespace larkspin::FloatingRowPolicy
