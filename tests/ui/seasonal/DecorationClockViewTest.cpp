/*
 * Follows the gold burst's bloom from trigger to clean-up on a manual clock. A changed trigger
 * starts a bloom only while the burst is running; the bloom takes frames from the shared timeline
 * and ends 3.4 seconds later. The tests also count pending timers and subscribers, so a burst that
 * finishes or is destroyed must leave nothing behind.
 */
#include "core/async/ManualClock.h"
#include "tests/support/ManualClockFixture.h"
#include "ui/seasonal/GoldBurst.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// A burst on a timeline of its own over the test's clock.
class GoldBurstBloom : public test::ManualClockTest {
protected:
    GoldBurstBloom() : timeline(clock)
    {
        burst = std::make_unique<GoldBurst>();
        burst->setSize(QSizeF(64, 64));
        burst->setRays(18);
        burst->setRestingOpacity(0.85);
        burst->setTimeline(&timeline);
        // Uses up the first value, which never blooms, so each later change in a test counts as a
        // real trigger.
        burst->setTrigger(QStringLiteral("first"));
    }

    // Declared before the burst so that it is destroyed after it, as the burst holds a pointer to
    // it.
    SeasonalTimeline timeline;
    std::unique_ptr<GoldBurst> burst;
};

TEST_F(GoldBurstBloom, ATriggerChangeBloomsAndTheCleanUpStopsTheFrames)
{
    EXPECT_FALSE(burst->blooming()) << "the first trigger value does not count";
    burst->setTrigger(QStringLiteral("second"));
    EXPECT_FALSE(burst->blooming()) << "not running: never blooms";

    burst->setRunning(true);
    EXPECT_FALSE(burst->isTicking()) << "a resting burst takes no frames";
    burst->setTrigger(QStringLiteral("third"));
    EXPECT_TRUE(burst->blooming());
    EXPECT_TRUE(burst->isTicking());
    advance(3300ms);
    EXPECT_TRUE(burst->blooming()) << "cleared only at 3.4 s";
    advance(100ms);
    EXPECT_FALSE(burst->blooming());
    EXPECT_FALSE(burst->isTicking());
    EXPECT_EQ(burst->time(), 0.0);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(GoldBurstBloom, TwoTriggersASecondApartGiveOneEnvelopeFromTheSecond)
{
    burst->setRunning(true);
    burst->setTrigger(QStringLiteral("a"));
    advance(1s);
    burst->setTrigger(QStringLiteral("b"));
    advance(2400ms); // 3.4 s after the first
    EXPECT_TRUE(burst->blooming()) << "the first clean-up leaves the newer bloom alone";
    // Now 4.4 s after the first trigger and 3.4 s after the second.
    advance(1s);
    EXPECT_FALSE(burst->blooming()) << "at rest 3.4 s after the second";
}

TEST_F(GoldBurstBloom, ABurstRemovedBeforeItsCleanUpIsNeverTouched)
{
    burst->setRunning(true);
    burst->setTrigger(QStringLiteral("a"));
    ASSERT_TRUE(burst->blooming());
    // Destroyed in mid-bloom, with its clean-up still due.
    burst.reset();
    EXPECT_EQ(timeline.subscriberCount(), 0u);
    advance(5s); // would be a use after free under the sanitizers
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(GoldBurstBloom, BloomsOnAppearingOnlyWhenRunning)
{
    GoldBurst still;
    still.setTimeline(&timeline);
    still.setBloomsOnAppear(true);
    // An item starts out visible, so it is hidden first to make the next line a real appearance.
    still.setVisible(false);
    still.setVisible(true);
    EXPECT_FALSE(still.blooming());

    GoldBurst live;
    live.setTimeline(&timeline);
    live.setBloomsOnAppear(true);
    live.setRunning(true);
    live.setVisible(false);
    live.setVisible(true);
    EXPECT_TRUE(live.blooming());
    live.setVisible(false);
    EXPECT_FALSE(live.blooming()) << "off screen the bloom is forgotten";
}

} // namespace
} // namespace larkspin
