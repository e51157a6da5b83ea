/*
 * Checks when ghosts are sent and when the candle light steps, by moving a manual clock. GhostPeek
 * counts its ghosts in pass(), which rises on appearing, on a trigger change and on a timer while
 * playing. CandlelightFlicker announces each step through lightChanged.
 */
#include "core/async/ManualClock.h"
#include "tests/support/ManualClockFixture.h"
#include "ui/seasonal/CandlelightFlicker.h"
#include "ui/seasonal/GhostPeek.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <gtest/gtest.h>

#include <chrono>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

class HalloweenClock : public test::ManualClockTest {
protected:
    SeasonalTimeline timeline{clock};
};

TEST_F(HalloweenClock, GhostsComeOnAppearingOnSongChangesAndEvery31SecondsWhilePlaying)
{
    GhostPeek peek;
    // A fixed random value of 1.0 makes the lane predictable: the upper end of its range, 0.88.
    peek.setRandom([] { return 1.0; });
    // Hidden first, so that the later setVisible(true) is a real change and counts as appearing.
    peek.setVisible(false);
    peek.setTimeline(&timeline);
    peek.setVisible(true);
    EXPECT_EQ(peek.pass(), 1) << "one on appearing";
    EXPECT_DOUBLE_EQ(peek.lane(), 0.88);

    advance(31s);
    EXPECT_EQ(peek.pass(), 1) << "paused: the timer sends none";
    peek.setPlaying(true);
    // Now 61 s after appearing, one second short of the timer's second due time at 2 x 31 = 62 s.
    advance(30s);
    EXPECT_EQ(peek.pass(), 1);
    advance(1s);
    EXPECT_EQ(peek.pass(), 2) << "62 s after appearing, on the timer's schedule";
    advance(31s);
    EXPECT_EQ(peek.pass(), 3);

    peek.setTrigger(QStringLiteral("next song"));
    EXPECT_EQ(peek.pass(), 4);
    peek.setVisible(false);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "off screen nothing waits";
    peek.setTrigger(QStringLiteral("one more"));
    EXPECT_EQ(peek.pass(), 4);
}

TEST_F(HalloweenClock, UnderReduceMotionNoGhostIsSent)
{
    GhostPeek peek;
    peek.setReduceMotion(true);
    peek.setPlaying(true);
    peek.setVisible(false);
    peek.setTimeline(&timeline);
    peek.setVisible(true);
    peek.setTrigger(QStringLiteral("song"));
    // Three full timer periods of 31 s, so appearing, the song change and the timer all had their
    // chance to send a ghost.
    advance(93s);
    EXPECT_EQ(peek.pass(), 0);
    EXPECT_DOUBLE_EQ(peek.lane(), 0.5);
}

TEST_F(HalloweenClock, TheCandleStepsOnlyWhileActiveAndShown)
{
    CandlelightFlicker candle;
    candle.setTimeline(&timeline);
    EXPECT_FALSE(candle.isStepping()) << "inactive: the resting shadow needs no clock";
    candle.setActive(true);
    candle.setPlaying(true);
    EXPECT_TRUE(candle.isStepping());
    int changes = 0;
    QObject::connect(&candle, &CandlelightFlicker::lightChanged, [&] { ++changes; });
    advance(7s);
    EXPECT_EQ(changes, 10) << "a step every 0.7 s";
    // The level depends on the time alone, so the view must agree with the static function at the
    // clock's present time.
    EXPECT_EQ(candle.flickerLevel(), CandlelightFlicker::flicker(decorationTime(clock.now())));

    candle.setReduceMotion(true);
    EXPECT_EQ(candle.flickerLevel(), 1) << "no flicker under reduce motion";
    // Cleared because switching to reduced motion may itself have signalled a change.
    changes = 0;
    advance(10min);
    EXPECT_EQ(changes, 0) << "only an hourly step remains";
    // Together with the 10 minutes before, this completes the hour, so exactly one step falls due.
    advance(50min);
    EXPECT_EQ(changes, 1);

    candle.setVisible(false);
    EXPECT_FALSE(candle.isStepping());
}

} // namespace
} // namespace larkspin
