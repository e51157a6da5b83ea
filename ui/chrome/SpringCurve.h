#pragma once

#include <QEasingCurve>

// The damped oscillator of motion/SpringOscillator, the shape behind every
// spring animation of the interface, taken by response and damping ratio.
// Qt Quick animations take an easing curve over a fixed duration, so a spring
// becomes the oscillator's path up to its settle time, sampled into a cubic
// spline.
namespace larkspin::SpringCurve {

// Distance from the target below which the motion counts as settled, as a
// fraction of the whole movement (0.3 px of a 300 px move).
inline constexpr double settleThreshold = 0.001;

// The oscillator's position at `seconds` after release. `response` is the
// period of the undamped spring in seconds (angular frequency 2π/response),
// `dampingFraction` the damping ratio: below 1 it overshoots, 1 and above it
// creeps up without passing the target.
double position(double seconds, double response, double dampingFraction);

// d position / d seconds at `seconds`.
double velocity(double seconds, double response, double dampingFraction);

// The first time from which the oscillator stays within settleThreshold of
// the target, in seconds. Never zero.
double settleTime(double response, double dampingFraction);

// settleTime in whole milliseconds (rounded up), the duration to give the
// animation that uses easing().
int durationMs(double response, double dampingFraction);

// The oscillator's path over [0, settleTime] mapped to progress 0 → 1, as a
// spline of cubic segments that match position and slope at every knot. It
// starts at 0 and ends at exactly 1.
QEasingCurve easing(double response, double dampingFraction);

} // namespace larkspin::SpringCurve
