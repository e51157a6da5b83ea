/*
 * Computes a spring's position and speed directly from the elapsed time, so no state passes
 * between frames and times may be asked for in any order. fromResponse or fromPhysical builds the
 * Shape, and at chooses a formula by its damping ratio.
 */
#include "motion/SpringOscillator.h"

#include <cmath>
#include <numbers>

namespace larkspin::SpringOscillator {

namespace {

constexpr double criticalBand = 1e-9;

} // namespace

Shape fromResponse(double response, double dampingRatio)
{
    return {2.0 * std::numbers::pi / response, dampingRatio};
}

Shape fromPhysical(double stiffness, double damping, double mass)
{
    return {std::sqrt(stiffness / mass), damping / (2 * std::sqrt(stiffness * mass))};
}

Motion at(double seconds, Shape shape)
{
    const double t = seconds;
    const double w = shape.angularFrequency;
    const double z = shape.dampingRatio;
    if (!(t > 0))
        return {};
    if (std::abs(z - 1.0) < criticalBand) {
        const double e = std::exp(-w * t);
        return {1.0 - e * (1.0 + w * t), w * w * t * e};
    }
    if (z < 1.0) {
        // The damped frequency is lower than the undamped one: w = 10 and z = 0.6 give 8.
        const double wd = w * std::sqrt(1.0 - z * z);
        const double e = std::exp(-z * w * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        return {1.0 - e * (c + (z * w / wd) * s), e * (w * w / wd) * s};
    }
    const double root = std::sqrt(z * z - 1.0);
    const double r1 = -w * (z - root);
    const double r2 = -w * (z + root);
    // The weights add up to -1 and a * r1 + b * r2 is 0, so the motion starts at position 0 with
    // no speed.
    const double a = r2 / (r1 - r2);
    const double b = -r1 / (r1 - r2);
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {1.0 + a * e1 + b * e2, a * r1 * e1 + b * r2 * e2};
}

} // namespace larkspin::SpringOscillator
