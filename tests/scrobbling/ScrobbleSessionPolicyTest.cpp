/*
 * Feeds hand-made playback samples and session states to the session policy and checks how much
 * listening time it counts and what it decides from it. Most tests walk a table of named rows, so
 * a failure prints the row's name. The listening-time tests replay steps through played(), which
 * keeps the running time and hands back the Session that apply() has filled. The closing and loop
 * tests mostly set a Session's fields directly, so that a threshold can be hit exactly without
 * replaying minutes of samples. Times are passed in as milliseconds, so no clock is read and no
 * waiting is needed.
 */
#include "scrobbling/ScrobbleSessionPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace larkspin {
namespace {

using ScrobbleSessionPolicy::Sample;
using ScrobbleSessionPolicy::Session;

// A fixed moment in milliseconds. The expectations are durations or flags, so they do not depend
// on its value.
constexpr qint64 kStart = 1'700'000'000'000;

// Gaps are relative to the step before, so step lists can be joined without recomputing times.
struct Step {
    qint64 afterMs; // since the previous sample (or the start)
    Sample sample;
};

// Replays the steps in order through apply(), turning the relative gaps into absolute times, and
// returns the session still open, so the caller can read it or close it.
Session played(const std::vector<Step>& steps, std::optional<double> duration = std::nullopt)
{
    Session s;
    s.startedAt = kStart;
    // The first step's gap is measured from here: a first step of {1000, playing(1)} is one second
    // of wall time and one second of track.
    s.lastSampleAt = kStart;
    s.durationSeconds = duration;
    qint64 now = kStart;
    for (const Step& step : steps) {
        now += step.afterMs;
        ScrobbleSessionPolicy::apply(s, step.sample, now);
    }
    return s;
}

// Carries no length, so a length given to played() is the one that holds.
Sample playing(double at)
{
    return Sample{at, std::nullopt, true, false};
}

Sample paused(double at)
{
    return Sample{at, std::nullopt, false, false};
}

// Samples about a second apart, as the coordinator sends them.
std::vector<Step> everySecond(double from, double step, int count)
{
    std::vector<Step> steps;
    // Counting starts at 1 because the first sample already lies one step on: everySecond(0, 1, 3)
    // gives positions 1, 2 and 3, which is 3 s heard. The wall gap stays 1000 ms whatever the
    // step, so a step of 4 means play at 4x.
    for (int i = 1; i <= count; ++i) {
        steps.push_back({1000, playing(from + step * i)});
    }
    return steps;
}

// Takes the first list by value and appends to that copy, so the caller's list is left as it was.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Listening time is the track's time heard: a seek adds nothing, whichever
// way it goes, and what is heard after it counts.
TEST(ScrobbleSessionPolicy, ListeningTimeIsTheTrackTimeHeard)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<double> duration;
        double expected;
    };
    // An advance of 4 s in one second is still play, while one of 40 s is a seek and counts only
    // its wall second. The forward seek therefore gives 2 s before it, 1 s for the jump from 2 to
    // 42 and 3 s up to 45, which makes 6. The standing position gives 1 s, then 2 s of the 10 s
    // gap, which makes 3.
    const std::vector<Case> cases{
        {"steady play counts the position's advance", everySecond(0, 1, 3), std::nullopt, 3},
        {"at 1.5x the track moves on 1.5 s a second", everySecond(0, 1.5, 10), 45, 15},
        {"at 4x it still counts", everySecond(0, 4, 5), 45, 20},
        {"a seek forward counts only the second it happened in",
         everySecond(0, 1, 2) + std::vector<Step>{{1000, playing(42)}} + everySecond(42, 1, 3), 45, 2 + 1 + 3},
        {"a 100 s jump in one second counts that second", {{1000, playing(1)}, {1000, playing(101)}}, std::nullopt,
         1 + 1},
        {"a seek back counts its second, and the part heard again counts",
         everySecond(0, 1, 30) + std::vector<Step>{{1000, playing(10)}} + everySecond(10, 1, 5), std::nullopt,
         30 + 1 + 5},
        {"joining a track half way counts from there", {{0, playing(120)}, {1000, playing(121)}}, 200, 1},
        {"a standing position counts the wall gap, at most 2 s", {{1000, playing(1)}, {10000, playing(1)}},
         std::nullopt, 1 + 2},
        {"standing at the end of the track while 'playing' counts nothing",
         everySecond(0, 1, 48) + std::vector<Step>(45, {1000, playing(48)}), 48, 48},
        {"pausing counts what was heard up to the pause", {{1000, playing(1)}, {500, paused(1.5)}}, std::nullopt,
         1.5},
        {"the pause's wall time never counts, nor a resume where it paused",
         {{1000, playing(1)}, {0, paused(1)}, {60000, playing(1)}, {1000, playing(2)}}, std::nullopt, 1 + 1},
        {"a seek while paused adds nothing",
         {{1000, playing(1)}, {0, paused(1)}, {5000, playing(30)}, {1000, playing(31)}}, std::nullopt, 1 + 1},
        {"a paused sample standing where it was adds no wall time", {{1000, playing(1)}, {10000, paused(1)}},
         std::nullopt, 1},
        {"NaN and negative positions count the wall gap only",
         {{1500, playing(nan)}, {1500, playing(-4)}, {100, playing(-1)}}, std::nullopt, 1.5 + 1.5 + 0.1},
        {"a huge position counts only the wall gap", {{1000, playing(1e300)}}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        // The sums are floating point (1.5 + 1.5 + 0.1 has no exact form), hence the tolerance.
        EXPECT_NEAR(played(c.steps, c.duration).playedSeconds, c.expected, 1e-9) << c.name;
    }
}

// The two plays, end to end: the closing reads the time heard.
TEST(ScrobbleSessionPolicy, TheValidityRuleReadsTheTimeHeard)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double duration;
        double played;
        bool qualified;
    };
    // The sought song reaches its end at 45 but only 5 s were heard, well short of half its
    // length, so position alone must not qualify it.
    const std::vector<Case> cases{
        {"a 48 s song played through, then stuck at its end for 45 s",
         everySecond(0, 1, 48) + std::vector<Step>(45, {1000, playing(48)}), 48, 48, true},
        {"a 45 s song sought to 0:42 after a second, then 3 s to its end",
         everySecond(0, 1, 1) + std::vector<Step>{{1000, playing(42)}} + everySecond(42, 1, 3), 45, 1 + 1 + 3,
         false},
    };
    for (const Case& c : cases) {
        const Session s = played(c.steps, c.duration);
        // Both rows end standing at the track's end, so the extra second before closing must add
        // nothing; otherwise the results would be 49 and 6 instead of 48 and 5.
        const auto closing = ScrobbleSessionPolicy::close(s, s.lastSampleAt + 1000);
        EXPECT_NEAR(closing.playedSeconds, c.played, 1e-9) << c.name;
        EXPECT_EQ(closing.qualified, c.qualified) << c.name;
    }
}

// Closing has three outcomes: qualified, skip, or neither, where the session leaves no trace. The
// rows sit on or just beside each limit, so a changed comparison such as > for >= shows up.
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
    // With a length, half of it is enough (15.5 of 31 s), and 240 s is enough even where half
    // would be 1800 s. Without a usable length the limit is 30 s. The advert row heard all of its
    // 120 s, so only the advert flag keeps it from qualifying. The tail rows show 100 + 2.5 =
    // 102.5, while a gap of 3 s is dropped whole and not cut down.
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

    // 500 s heard of a 200 s track would be 2.5 times its length; completion is capped at 1.
    Session over;
    over.playedSeconds = 500;
    over.durationSeconds = 200;
    EXPECT_EQ(ScrobbleSessionPolicy::close(over, 0).completion, 1.0);
}

// The time since the last sample counts only while the player was playing
// short of the track's end.
TEST(ScrobbleSessionPolicy, TheTailCountsOnlyWhatCouldBeHeard)
{
    struct Case {
        const char* name;
        bool lastSampleWasPaused;
        double lastPosition;
        double playedAtClose;
    };
    // The tail is 2 s in each row, short enough to count, so the paused flag and the position
    // decide: 100 + 2 = 102 mid-track, 100 otherwise. Position 200 equals the length, so nothing
    // was left to hear.
    const std::vector<Case> cases{
        {"playing mid-track", false, 100, 102},
        {"paused", true, 100, 100},
        {"standing at the end while playing", false, 200, 100},
    };
    for (const Case& c : cases) {
        Session s;
        s.lastSampleAt = kStart;
        s.playedSeconds = 100;
        s.durationSeconds = 200;
        s.lastPosition = c.lastPosition;
        s.lastSampleWasPaused = c.lastSampleWasPaused;
        EXPECT_NEAR(ScrobbleSessionPolicy::close(s, kStart + 2000).playedSeconds, c.playedAtClose, 1e-9) << c.name;
    }
}

// A replay shows only as a jump back near the start, which a plain seek back also does. The time
// heard, the last position and the track's length tell the two apart.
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
    // The first row is the loop; the others each break a condition. The time needed is half the
    // length but at most 240 s: 100 s is enough for 200 s, while 239 s falls short for 600 s,
    // whose half would be 300.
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

// The first sample brings a length of 200 s and the advert flag. The later ones bring no length, a
// negative one and NaN, each with the flag off, and none of them may undo what the first one set.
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
