#include "scrobbling/ScrobbleSessionPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace larkspin {
namespace {

using ScrobbleSessionPolicy::Sample;
using ScrobbleSessionPolicy::Session;

constexpr qint64 kStart = 1'700'000'000'000;

struct Step {
    qint64 afterMs; // since the previous sample (or the start)
    Sample sample;
};

Session played(const std::vector<Step>& steps, std::optional<double> duration = std::nullopt)
{
    Session s;
    s.startedAt = kStart;
    s.lastSampleAt = kStart;
    s.durationSeconds = duration;
    qint64 now = kStart;
    for (const Step& step : steps) {
        now += step.afterMs;
        ScrobbleSessionPolicy::apply(s, step.sample, now);
    }
    return s;
}

Sample playing(double at)
{
    return Sample{at, std::nullopt, true, false};
}

TEST(ScrobbleSessionPolicy, ListeningTimeFollowsThePositionWithinItsCaps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double expected;
    };
    const std::vector<Case> cases{
        {"steady play counts the position's advance", {{1000, playing(1)}, {1000, playing(2)}, {1000, playing(3)}}, 3},
        {"a 100 s jump in one second counts 30 s", {{1000, playing(0)}, {1000, playing(100)}}, 1 + 30},
        {"a jump backwards counts the wall gap", {{1000, playing(50)}, {1000, playing(10)}}, 30 + 1},
        {"a standing position counts the wall gap, at most 2 s", {{1000, playing(5)}, {10000, playing(5)}}, 5 + 2},
        {"a paused sample adds nothing and its wall time never counts",
         {{1000, playing(1)}, {60000, Sample{1, std::nullopt, false, false}}, {1000, playing(2)}},
         1 + 1},
        {"NaN and negative positions count the wall gap only",
         {{1500, playing(nan)}, {1500, playing(-4)}, {100, playing(-1)}},
         1.5 + 1.5 + 0.1},
        {"a huge position counts 30 s", {{1000, playing(1e300)}}, 30},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(played(c.steps).playedSeconds, c.expected, 1e-9) << c.name;
    }
}

TEST(ScrobbleSessionPolicy, ClosingQualifiesSkipsOrDropsTheSession)
{
    struct Case {
        const char* name;
        double played;
        std::optional<double> duration;
        bool isAd;
        qint64 tailMs; // from the last sample to the end
        bool qualified;
        bool skip;
        double playedAtClose;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {"a tail of 2.5 s is added", 100, 200, false, 2500, true, false, 102.5},
        {"a tail of 3 s or more is not", 100, 200, false, 3000, true, false, 100},
        {"half of a 31 s track qualifies", 15.5, 31, false, 0, true, false, 15.5},
        {"without a length 29.9 s is a skip", 29.9, std::nullopt, false, 0, false, true, 29.9},
        {"without a length 30 s qualifies", 30, std::nullopt, false, 0, true, false, 30},
        {"240 s qualifies whatever the length", 240, 3600, false, 0, true, false, 240},
        {"an infinite length counts as none", 30, inf, false, 0, true, false, 30},
        {"an advert never qualifies but skips from 8 s", 120, 120, true, 0, false, true, 120},
        {"7.9 s leaves no trace", 7.9, 200, false, 0, false, false, 7.9},
        {"8 s short of half is a skip", 8, 200, false, 0, false, true, 8},
    };
    for (const Case& c : cases) {
        Session s;
        s.startedAt = kStart;
        s.lastSampleAt = kStart + 1000;
        s.playedSeconds = c.played;
        s.durationSeconds = c.duration;
        s.isAd = c.isAd;
        const auto closing = ScrobbleSessionPolicy::close(s, s.lastSampleAt + c.tailMs);
        EXPECT_EQ(closing.qualified, c.qualified) << c.name;
        EXPECT_EQ(closing.skip, c.skip) << c.name;
        EXPECT_NEAR(closing.playedSeconds, c.playedAtClose, 1e-9) << c.name;
    }

    Session over;
    over.playedSeconds = 500;
    over.durationSeconds = 200;
    EXPECT_EQ(ScrobbleSessionPolicy::close(over, 0).completion, 1.0);
}

TEST(ScrobbleSessionPolicy, ALoopIsAReplayFromNearTheStartOfALongTrackPastItsMiddle)
{
    struct Case {
        const char* name;
        double lastPosition;
        double played;
        std::optional<double> duration;
        Sample sample;
        bool loop;
    };
    const std::vector<Case> cases{
        {"200 s track, 100 s heard, back to 2 s", 150, 100, 200, playing(2), true},
        {"600 s track needs 240 s heard", 300, 239, 600, playing(2), false},
        {"a track of 30 s never loops", 25, 29, 30, playing(1), false},
        {"back to 8 s is not the start", 150, 100, 200, playing(8), false},
        {"the last position must be past 20 s", 20, 100, 200, playing(2), false},
        {"a paused sample is no loop", 150, 100, 200, Sample{2, std::nullopt, false, false}, false},
        {"without a length there is no loop", 150, 300, std::nullopt, playing(2), false},
    };
    for (const Case& c : cases) {
        Session s;
        s.lastPosition = c.lastPosition;
        s.playedSeconds = c.played;
        s.durationSeconds = c.duration;
        EXPECT_EQ(ScrobbleSessionPolicy::isLoop(s, c.sample), c.loop) << c.name;
    }
}

TEST(ScrobbleSessionPolicy, ALengthOnceKnownStaysAndAnAdvertSticks)
{
    const Session s = played({{1000, Sample{1, 200, true, true}},
                              {1000, Sample{2, std::nullopt, true, false}},
                              {1000, Sample{3, -5, true, false}},
                              {1000, Sample{4, std::numeric_limits<double>::quiet_NaN(), true, false}}});
    EXPECT_EQ(s.durationSeconds, 200.0);
    EXPECT_TRUE(s.isAd);
}

} // namespace
} // namespace larkspin
