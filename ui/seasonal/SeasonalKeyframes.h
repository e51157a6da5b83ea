#pragma once

#include <vector>

namespace larkspin {

// One keyframe of a track: reach `target` over `duration` seconds, in a
// straight line or along a smooth spline through the neighbouring values.
struct SeasonalKeyframe {
    double target = 0;
    double duration = 0;
    bool cubic = false;
};

using SeasonalKeyframeTrack = std::vector<SeasonalKeyframe>;

namespace SeasonalKeyframes {

double duration(const SeasonalKeyframeTrack& track);
// The track's value `time` seconds in, starting from `initial`; before the
// start it is `initial`, after the end the last target. A cubic keyframe is
// a Catmull-Rom (Hermite) segment: its tangents are the slopes between the
// neighbouring keyframes, and zero at the track's two ends, where no
// velocity is given.
double value(double initial, const SeasonalKeyframeTrack& track, double time);

} // namespace SeasonalKeyframes

} // namespace larkspin
