/*
 * Holds the ghosts' movements as fixed tracks and reads them at a given time. An entry gives a
 * value, the seconds taken to reach it, and whether it is reached along the spline (true) or in a
 * straight line (false). The ...At() functions add the value each track starts from, and no state
 * is kept between calls.
 */
#include "ui/seasonal/GhostMotion.h"

#include <algorithm>

namespace larkspin {

namespace {

double unit(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

const SeasonalKeyframeTrack& GhostMotion::driftOpacity()
{
    // Rests a quarter second, fades almost away, returns, fades again, recovers.
    static const SeasonalKeyframeTrack track = {
        {1, 0.25, false}, {0.12, 0.45, true}, {0.9, 0.5, true}, {0.25, 0.4, true}, {1, 0.55, true},
    };
    return track;
}

const SeasonalKeyframeTrack& GhostMotion::driftLift()
{
    // Lift and opacity share their timing: the lift turns at 0.25 + 0.95 = 1.2 s, just when the
    // opacity is back at 0.9, and both tracks end at 2.15 s.
    static const SeasonalKeyframeTrack track = {{0, 0.25, false}, {-4, 0.95, true}, {0, 0.95, true}};
    return track;
}

// Every flight track opens with 0.05 s in a straight line to its starting
// value, so a flight that interrupts another starts cleanly.
const SeasonalKeyframeTrack& GhostMotion::flightOpacity()
{
    // The stretch at 0.9 is a straight line, so it holds level from 0.75 s to 3.15 s.
    static const SeasonalKeyframeTrack track = {{0, 0.05, false}, {0.9, 0.7, true}, {0.9, 2.4, false}, {0, 1, true}};
    return track;
}

const SeasonalKeyframeTrack& GhostMotion::flightRise()
{
    static const SeasonalKeyframeTrack track = {{0.82, 0.05, false}, {0.12, 4.1, true}};
    return track;
}

const SeasonalKeyframeTrack& GhostMotion::flightSway()
{
    static const SeasonalKeyframeTrack track = {
        {0, 0.05, false}, {9, 0.8, true}, {-9, 0.8, true}, {6, 0.8, true}, {-5, 0.8, true}, {0, 0.9, true},
    };
    return track;
}

const SeasonalKeyframeTrack& GhostMotion::flightScale()
{
    static const SeasonalKeyframeTrack track = {{0.8, 0.05, false}, {1.0, 1, true}, {1.08, 3.1, true}};
    return track;
}

double GhostMotion::driftSeconds()
{
    return std::max(SeasonalKeyframes::duration(driftOpacity()), SeasonalKeyframes::duration(driftLift()));
}

double GhostMotion::flightSeconds()
{
    // The four tracks each add up to 4.15 s; taking the longest keeps a retimed track from being
    // cut short.
    return std::max({SeasonalKeyframes::duration(flightOpacity()), SeasonalKeyframes::duration(flightRise()),
                     SeasonalKeyframes::duration(flightSway()), SeasonalKeyframes::duration(flightScale())});
}

double GhostMotion::driftOpacityAt(double time)
{
    return unit(SeasonalKeyframes::value(1, driftOpacity(), time));
}

double GhostMotion::driftLiftAt(double time)
{
    return SeasonalKeyframes::value(0, driftLift(), time);
}

double GhostMotion::flightOpacityAt(double time)
{
    return unit(SeasonalKeyframes::value(0, flightOpacity(), time));
}

double GhostMotion::flightRiseAt(double time)
{
    // The step from 0.8 to the track's 0.82 falls in the first 0.05 s, while the flight's opacity
    // is still 0.
    return SeasonalKeyframes::value(0.8, flightRise(), time);
}

double GhostMotion::flightSwayAt(double time)
{
    return SeasonalKeyframes::value(0, flightSway(), time);
}

double GhostMotion::flightScaleAt(double time)
{
    return SeasonalKeyframes::value(0.8, flightScale(), time);
}

} // namespace larkspin
