/*
 * Checks what the decorations share: the seeded noise, the sparkle's shape and brightness, the
 * time scale and the frame timeline. Noise is tested for its range and against the arithmetic
 * written out by hand. The timeline runs over a manual clock with two recording clients, which
 * shows who gets frames, how often, and that its timer exists only while someone is subscribed.
 */
#include "core/async/ManualClock.h"
#include "tests/support/ManualClockFixture.h"
#include "ui/seasonal/SeasonalNoise.h"
#include "ui/seasonal/SeasonalSparkle.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

TEST(SeasonalNoise, IsStableInRangeAndZeroAtTheOrigin)
{
    EXPECT_EQ(seasonalNoise(0, 0), 0.0);
    std::set<double> seen;
    // Negative and extreme seeds are included because the multiplication inside overflows for them
    // and must still give a value in range.
    for (std::int64_t seed : {std::int64_t{1}, std::int64_t{34}, std::int64_t{-7}, INT64_MAX, INT64_MIN}) {
        for (std::int64_t index = 0; index < 400; ++index) {
            const double v = seasonalNoise(seed, index);
            ASSERT_GE(v, 0.0);
            ASSERT_LE(v, 0.99999);
            // Steps of 0.00001.
            ASSERT_NEAR(v * 100000, std::round(v * 100000), 1e-6);
            ASSERT_EQ(v, seasonalNoise(seed, index));
            seen.insert(v);
        }
    }
    // Five seeds times 400 indexes make 2000 draws from 100000 possible values, so a few repeats
    // are normal and up to 99 are accepted.
    EXPECT_GT(seen.size(), 1900u) << "values should hardly repeat";
    // Another seed, another picture.
    EXPECT_NE(seasonalNoise(34, 1), seasonalNoise(35, 1));
    // The products wrap instead of overflowing: the extremes still mix.
    EXPECT_NE(seasonalNoise(INT64_MAX, INT64_MAX), seasonalNoise(INT64_MIN, INT64_MIN));
}

TEST(SeasonalNoise, MatchesTheWrappingArithmetic)
{
    // index × 19349663 ^ seed × 73856093 for seed 1, index 0 is 73856093.
    std::uint64_t x = 73856093ULL;
    x *= 0x9e3779b97f4a7c15ULL;
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 29;
    EXPECT_EQ(seasonalNoise(1, 0), static_cast<double>(x % 100000) / 100000.0);
}

TEST(SeasonalSparkle, IntensityFollowsTwinkleAndOpacity)
{
    // A sparkle at its dimmest twinkle keeps 0.55 of its brightness; only the opacity can take it
    // to 0.
    EXPECT_DOUBLE_EQ(SeasonalSparkle::intensity(0, 1), 0.55);
    EXPECT_DOUBLE_EQ(SeasonalSparkle::intensity(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(SeasonalSparkle::intensity(1, 0), 0.0);
    const QPainterPath star = SeasonalSparkle::starPath(QPointF(10, 10), 5);
    // The outline begins at the top point, straight above the centre: 10 - 5 = 5.
    EXPECT_EQ(star.elementAt(0).x, 10);
    EXPECT_EQ(star.elementAt(0).y, 5);
    EXPECT_TRUE(star.boundingRect().contains(QRectF(5.01, 5.01, 9.98, 9.98).center()));
}

TEST(SeasonalTime, CountsSecondsSinceTheStartOf2001)
{
    // 978307200 seconds lie between the start of 1970 and that of 2001 in UTC; the second value is
    // 1.5 s later.
    EXPECT_EQ(decorationTime(Clock::TimePoint(978'307'200'000ms)), 0.0);
    EXPECT_EQ(decorationTime(Clock::TimePoint(978'307'201'500ms)), 1.5);
}

// Records the time of every frame it receives, so the tests can compare both the number of frames
// and their spacing.
class Counting : public SeasonalTimeline::Client {
public:
    void timelineFrame(double t) override { frames.push_back(t); }
    std::vector<double> frames;
};

class SeasonalTimelineTest : public test::ManualClockTest {};

TEST_F(SeasonalTimelineTest, TicksAtMost15TimesASecondOnlyWhileSubscribed)
{
    SeasonalTimeline timeline(clock);
    Counting a;
    Counting b;
    advance(1s);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing runs without a decoration";

    timeline.subscribe(&a);
    timeline.subscribe(&b);
    // A second subscription of the same client must not bring it double frames; the comparison
    // with b below would show it.
    timeline.subscribe(&a);
    advance(1s);
    EXPECT_GE(a.frames.size(), 14u);
    EXPECT_LE(a.frames.size(), 15u);
    EXPECT_EQ(a.frames, b.frames) << "every decoration gets the same frame times";
    for (std::size_t i = 1; i < a.frames.size(); ++i) {
        // The tolerance covers rounding in the subtraction; frames may come later than 1/15 s
        // after the last, but not sooner.
        EXPECT_GE(a.frames[i] - a.frames[i - 1], 1.0 / 15 - 1e-9);
    }
    EXPECT_LE(a.frames.back(), decorationTime(clock.now()));

    timeline.unsubscribe(&a);
    const auto seen = a.frames.size();
    // The timeline still ticks for b here, so this shows that a client gets nothing more once it
    // has left.
    advance(1s);
    EXPECT_EQ(a.frames.size(), seen);
    timeline.unsubscribe(&b);
    EXPECT_FALSE(timeline.isTicking());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
} // namespace larkspin
