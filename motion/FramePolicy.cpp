/*
 * Decides what change in a moving value is worth drawing: stepped snaps a number to a grid,
 * visiblyMoved compares two transforms by where they put a row's corners.
 */
#include "motion/FramePolicy.h"

#include <QPointF>

#include <array>
#include <cmath>

namespace larkspin::FramePolicy {

double stepped(double value, double target, double step)
{
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(value) || !std::isfinite(target)) {
        return value;
    }
    // Counting from the target lets the value rest exactly on it. With target 10 and step 0.25,
    // 10.3 is 1.2 steps away and becomes 10.25.
    return target + std::round((value - target) / step) * step;
}

bool visiblyMoved(const QMatrix4x4& drawn, const QMatrix4x4& live, QSizeF size, double displayScale)
{
    if (drawn == live) {
        return false;
    }
    // One device pixel in logical units: at scale 2 it is 0.5, so a shift of 0.25 counts. An
    // unusable scale is taken as 1.
    const double pixel = displayScale > 0 && std::isfinite(displayScale) ? 1.0 / displayScale : 1.0;
    const std::array<QPointF, 4> corners{QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()),
                                         QPointF(size.width(), size.height())};
    for (const QPointF& corner : corners) {
        const QPointF a = drawn.map(corner);
        const QPointF b = live.map(corner);
        // A corner on the camera's plane projects to no point: it counts as moved.
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
            return true;
        }
        if (std::abs(a.x() - b.x()) >= pixel / 2 || std::abs(a.y() - b.y()) >= pixel / 2) {
            return true;
        }
    }
    return false;
}

} // namespace larkspin::FramePolicy
