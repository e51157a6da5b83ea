/*
 * Pure arithmetic on scroll distances: absolute values drop the direction, so scrolling up and
 * down adds up, and non-finite deltas count as 0.
 */
#include "ui/lyrics/ScrollCatcherPolicy.h"

#include <cmath>

namespace larkspin::ScrollCatcherPolicy {

double wheelPoints(double pixelDeltaY, double angleDeltaY)
{
    const double pixels = std::isfinite(pixelDeltaY) ? std::abs(pixelDeltaY) : 0.0;
    if (pixels > 0) {
        return pixels;
    }
    return std::isfinite(angleDeltaY) ? std::abs(angleDeltaY) / 60 : 0.0;
}

Step scroll(double accumulated, double points, bool gestureEnded)
{
    // From 8, 2 points make exactly 10 and do not fire; 5 points make 13, fire and leave 0.
    Step step{accumulated + (std::isfinite(points) ? std::abs(points) : 0.0), false};
    if (step.accumulated > kThreshold) {
        step = {0, true};
    }
    if (gestureEnded) {
        step.accumulated = 0;
    }
    return step;
}

} // namespace larkspin::ScrollCatcherPolicy
