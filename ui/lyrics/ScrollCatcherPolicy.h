#pragma once

namespace larkspin::ScrollCatcherPolicy {

// Points of vertical scrolling that the lyrics preview gathers before it
// reports a scroll; it fires only above this.
inline constexpr double kThreshold = 10;

// Points of one wheel event: its vertical pixel delta where the device gives
// one (touchpads), else 2 points per wheel notch (120 eighths of a degree).
// Horizontal movement never counts.
double wheelPoints(double pixelDeltaY, double angleDeltaY);

struct Step {
    double accumulated = 0;
    bool fires = false;

    friend bool operator==(const Step&, const Step&) = default;
};

// One wheel event of `points` on top of `accumulated`: fires (and starts
// again from 0) once the sum is above kThreshold, at most once per event;
// an event that ends its gesture or its momentum leaves 0 behind.
Step scroll(double accumulated, double points, bool gestureEnded);

} // namespace larkspin::ScrollCatcherPolicy
