/*
 * Evaluates a keyframe track at a moment without keeping state: durations are summed into end
 * times, the keyframe holding the moment is found, and its two end values are blended, linearly or
 * with Hermite weights.
 */
#include "ui/seasonal/SeasonalKeyframes.h"

#include <cmath>

namespace larkspin::SeasonalKeyframes {

double duration(const SeasonalKeyframeTrack& track)
{
    double total = 0;
    for (const SeasonalKeyframe& k : track) {
        total += k.duration;
    }
    return total;
}

double value(double initial, const SeasonalKeyframeTrack& track, double time)
{
    if (track.empty() || !(time > 0)) {
        return initial;
    }
    // Points: 0 is the start, j ≥ 1 the end of keyframe j − 1.
    const std::size_t count = track.size() + 1;
    auto at = [&](std::size_t j) { return j == 0 ? initial : track[j - 1].target; };
    std::vector<double> times(count, 0.0);
    for (std::size_t j = 1; j < count; ++j) {
        times[j] = times[j - 1] + track[j - 1].duration;
    }
    auto tangent = [&](std::size_t j) {
        if (j == 0 || j + 1 >= count) {
            return 0.0;
        }
        const double span = times[j + 1] - times[j - 1];
        return span > 0 ? (at(j + 1) - at(j - 1)) / span : 0.0;
    };
    for (std::size_t j = 1; j < count; ++j) {
        // Also passes over a keyframe of zero duration once its start is behind, so the value
        // jumps to its target and the next keyframe starts there.
        if (time > times[j]) {
            continue;
        }
        const double span = times[j] - times[j - 1];
        if (!(span > 0)) {
            return at(j);
        }
        const double u = (time - times[j - 1]) / span;
        const double a = at(j - 1);
        const double b = at(j);
        if (!track[j - 1].cubic) {
            return a + (b - a) * u;
        }
        const double u2 = u * u;
        const double u3 = u2 * u;
        // Starting from 0, with cubic targets 10 and 20 of 1 s each, time 0.5 gives 0.5 × 10 −
        // 0.125 × 10 = 3.75, where a straight line would give 5.
        return (2 * u3 - 3 * u2 + 1) * a + (u3 - 2 * u2 + u) * span * tangent(j - 1) + (-2 * u3 + 3 * u2) * b
            + (u3 - u2) * span * tangent(j);
    }
    return at(count - 1);
}

} // namespace larkspin::SeasonalKeyframes
