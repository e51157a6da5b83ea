/*
 * Checks the calculations behind the candle, the ghost's outline and the keyframe tracks with
 * plain function calls, without a clock or a window. Flicker and light levels are compared with
 * worked values, the outline is probed with points and bounds, and the ghost's tracks are sampled
 * at their keys, between them and past their end. Small hand-made tracks then pin down how the
 * interpolation behaves.
 */
#include "ui/seasonal/CandlelightFlicker.h"
#include "ui/seasonal/GhostFigure.h"
#include "ui/seasonal/GhostMotion.h"
#include "ui/seasonal/SeasonalKeyframes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

TEST(CandleFlicker, StepsEvery0_7SecondsAndDipsInAboutOneStepOfFive)
{
    int dips = 0;
    const int steps = 5000;
    const double start = 787'000'000.0; // a day in 2025
    for (int i = 0; i < steps; ++i) {
        // Builds the step's start from a whole step number instead of adding 0.7 repeatedly, so
        // rounding errors do not pile up over 5000 steps.
        const double stepStart = (std::trunc(start / 0.7) + i) * 0.7;
        const double level = CandlelightFlicker::flicker(stepStart + 0.01);
        // The two samples lie 0.01 s inside either end of the step, far enough from the borders
        // that rounding cannot push them into a neighbouring one.
        EXPECT_EQ(level, CandlelightFlicker::flicker(stepStart + 0.69)) << "constant within its step";
        if (level != 1.0) {
            EXPECT_GE(level, 0.72);
            EXPECT_LT(level, 0.94);
            ++dips;
        }
    }
    // One step in five would be 1000 dips; the limits of 833 and 1250 leave room for the scatter
    // of the noise.
    EXPECT_GT(dips, steps / 6);
    EXPECT_LT(dips, steps / 4);
    // Step 0: x = 0, r = 0, a dip to exactly 0.72.
    EXPECT_DOUBLE_EQ(CandlelightFlicker::flicker(0.3), 0.72);
    using limits = std::numeric_limits<double>;
    // Converting any of these to an integer step number would be undefined in C++, so the function
    // has to catch them beforehand.
    for (const double odd : {limits::quiet_NaN(), limits::infinity(), -limits::infinity(), 1e300}) {
        EXPECT_EQ(CandlelightFlicker::flicker(odd), 0.72) << "read as step 0, never undefined";
    }
}

TEST(CandleFlicker, LightLevelsFollowPlayingAndBreath)
{
    struct Case {
        bool playing;
        double breath;
        double flicker;
        double flame;
        double ember;
        double flameRadius;
        double emberRadius;
    };
    // While playing, the base values 0.55 and 0.42 are scaled by 0.62 at breath 0 or 0.84 at
    // breath 1, and then by the flicker. Paused, the scale is 0.34: 0.55 x 0.34 = 0.187 and 0.42 x
    // 0.34 = 0.1428. The radii grow with the breath, from 6 to 10 and from 18 to 26.
    const std::vector<Case> cases = {
        {true, 0, 0.72, 0.55 * 0.62 * 0.72, 0.42 * 0.62 * 0.72, 6, 18},
        {true, 1, 1, 0.55 * 0.84, 0.42 * 0.84, 10, 26},
        {false, 0, 1, 0.187, 0.1428, 6, 18},
        {true, 0, 1, 0.55 * 0.62, 0.42 * 0.62, 6, 18},
    };
    for (const Case& c : cases) {
        const auto light = CandlelightFlicker::light(c.playing, c.breath, c.flicker);
        EXPECT_NEAR(light.flameOpacity, c.flame, 1e-12);
        EXPECT_NEAR(light.emberOpacity, c.ember, 1e-12);
        EXPECT_DOUBLE_EQ(light.flameRadius, c.flameRadius);
        EXPECT_DOUBLE_EQ(light.emberRadius, c.emberRadius);
    }
}

TEST(GhostOutline, DomeSidesAndWavingHem)
{
    const QPainterPath ghost = GhostFigure::shape(QRectF(0, 0, 100, 100));
    EXPECT_EQ(ghost.elementAt(0).x, 0);
    EXPECT_EQ(ghost.elementAt(0).y, 92);
    EXPECT_NEAR(ghost.pointAtPercent(0).y(), 92, 1e-9);
    const QRectF bounds = ghost.boundingRect();
    EXPECT_NEAR(bounds.top(), -8, 1e-6) << "the dome leaves a square";
    EXPECT_NEAR(bounds.bottom(), 98, 0.01) << "the hem's lowest waves";
    // The middle crest at (50, 85).
    EXPECT_TRUE(ghost.contains(QPointF(50, 84.5)));
    EXPECT_FALSE(ghost.contains(QPointF(50, 85.5)));
    // In its own frame (1.18 × as high) the dome lies 0.0044 × width above.
    EXPECT_NEAR(GhostFigure::shape(QRectF(0, 0, 100, 118)).boundingRect().top(), -0.44, 1e-6);
}

TEST(SeasonalKeyframeTracks, PassThroughEveryValueAndEndAtRest)
{
    struct Case {
        const char* name;
        double initial;
        // Held by reference, so a track has to outlive the table.
        const SeasonalKeyframeTrack& track;
    };
    const std::vector<Case> cases = {
        {"drift opacity", 1, GhostMotion::driftOpacity()}, {"drift lift", 0, GhostMotion::driftLift()},
        {"flight opacity", 0, GhostMotion::flightOpacity()}, {"flight rise", 0.8, GhostMotion::flightRise()},
        {"flight sway", 0, GhostMotion::flightSway()}, {"flight scale", 0.8, GhostMotion::flightScale()},
    };
    for (const Case& c : cases) {
        double at = 0;
        EXPECT_EQ(SeasonalKeyframes::value(c.initial, c.track, 0), c.initial) << c.name;
        for (const auto& k : c.track) {
            // Durations are relative to the previous key, so a key's time is the sum of all
            // durations up to and including its own.
            at += k.duration;
            EXPECT_NEAR(SeasonalKeyframes::value(c.initial, c.track, at), k.target, 1e-12) << c.name << " at " << at;
        }
        // Past its last key a track holds the final target exactly, so the comparison needs no
        // tolerance.
        EXPECT_EQ(SeasonalKeyframes::value(c.initial, c.track, at + 5), c.track.back().target) << c.name;
    }
    EXPECT_NEAR(GhostMotion::driftSeconds(), 2.15, 1e-12);
    EXPECT_NEAR(GhostMotion::flightSeconds(), 4.15, 1e-12);
    // Linear keyframes are straight; cubic ones smooth (no corner at a key).
    EXPECT_EQ(GhostMotion::driftOpacityAt(0.1), 1);
    EXPECT_NEAR(GhostMotion::flightOpacityAt(0.025), 0, 1e-12);
    // The samples are 0.0002 s apart and may differ by at most 1e-6, so the lift is practically
    // level as it passes its key at 1.2 s.
    const double before = GhostMotion::driftLiftAt(1.2 - 1e-4);
    const double after = GhostMotion::driftLiftAt(1.2 + 1e-4);
    EXPECT_NEAR(before, after, 1e-6);
    EXPECT_NEAR(GhostMotion::driftLiftAt(1.2), -4, 1e-12);
    // Smooth curves can swing past their keys, so the opacity is sampled every 0.01 s over the
    // whole 4.15 s flight.
    for (double t = 0; t < 4.15; t += 0.01) {
        EXPECT_GE(GhostMotion::flightOpacityAt(t), 0);
        EXPECT_LE(GhostMotion::flightOpacityAt(t), 1);
    }
}

TEST(SeasonalKeyframeTracks, SplineFollowsItsNeighbours)
{
    // A cubic key between a rise and a fall is a smooth peak: the tangent at
    // the middle key is the slope between its neighbours, here 0.
    const SeasonalKeyframeTrack peak = {{1, 1, true}, {0, 1, true}};
    EXPECT_NEAR(SeasonalKeyframes::value(0, peak, 0.5), 0.5, 1e-12);
    EXPECT_LT(SeasonalKeyframes::value(0, peak, 0.999), 1);
    // With level tangents at both ends the curve gives 3 x 0.81 - 2 x 0.729 = 0.972 here, where a
    // straight line would give 0.9.
    EXPECT_GT(SeasonalKeyframes::value(0, peak, 0.9), 0.95);
    const SeasonalKeyframeTrack line = {{1, 1, false}};
    EXPECT_NEAR(SeasonalKeyframes::value(0, line, 0.3), 0.3, 1e-12);
    // With no keys, or at a time that is not a number, the initial value comes back.
    EXPECT_EQ(SeasonalKeyframes::value(0, {}, 3), 0);
    EXPECT_EQ(SeasonalKeyframes::value(0, line, std::nan("")), 0);
}

} // namespace
} // namespace larkspin
