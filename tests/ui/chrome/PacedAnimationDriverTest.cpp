#include "core/async/ManualClock.h"
#include "tests/ui/chrome/RenewedWait.h"
#include "ui/chrome/FrameClock.h"
#include "ui/chrome/PacedAnimationDriver.h"

#include <QCoreApplication>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

// The driver installed on a manual clock; time moves a millisecond at a
// time, the loop turning at each (Qt starts an animation's timing on a turn
// of the loop).
class PacedDriverTest : public ::testing::Test {
protected:
    // The driver uninstalls itself as it goes.
    PacedDriverTest() { driver.install(); }

    void pass(Clock::Duration d)
    {
        for (auto i = 0; i < d.count(); ++i) {
            QCoreApplication::processEvents();
            clock.advance(1ms);
        }
        QCoreApplication::processEvents();
    }
    qint64 sinceStart() const { return (clock.now() - start).count(); }

    ManualClock clock;
    const Clock::TimePoint start = clock.now();
    PacedAnimationDriver driver{clock, 34ms};
};

// An animation's value, and the clock's time (from `start`) at each change of it.
struct Watched {
    Watched(const Clock& clock, Clock::TimePoint start, int durationMs)
    {
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        animation.setDuration(durationMs);
        const auto since = [&clock, start] { return (clock.now() - start).count(); };
        QObject::connect(&animation, &QVariantAnimation::valueChanged, [this, since] { changedAt.push_back(since()); });
        QObject::connect(&animation, &QAbstractAnimation::finished, [this, since] { finishedAt = since(); });
    }
    QVariantAnimation animation;
    std::vector<qint64> changedAt;
    qint64 finishedAt = -1;
};

TEST_F(PacedDriverTest, AnAnimationMovesOnceAnIntervalAndEndsOnTime)
{
    Watched watched(clock, start, 300);
    watched.animation.start();
    pass(400ms);

    // Nine ticks, the first an interval after the driver started (on the
    // loop's turn after the start).
    ASSERT_EQ(watched.changedAt.size(), 9u);
    EXPECT_LE(watched.changedAt.front() - 34, 1);
    for (std::size_t i = 1; i < watched.changedAt.size(); ++i) {
        EXPECT_EQ(watched.changedAt[i] - watched.changedAt[i - 1], 34) << "change " << i;
    }
    EXPECT_EQ(watched.animation.currentValue().toDouble(), 1.0);
    // On the first tick at or after its length (the ninth, at 306 ms):
    // never short of it, never a tick late.
    EXPECT_EQ(watched.finishedAt, watched.changedAt.back());
    EXPECT_EQ(watched.finishedAt - (watched.changedAt.front() - 34), 9 * 34);
}

TEST_F(PacedDriverTest, NothingAnimatingHoldsNoTimer)
{
    EXPECT_EQ(clock.pendingTimers(), 0u);
    {
        Watched watched(clock, start, 100);
        watched.animation.start();
        pass(5ms);
        EXPECT_TRUE(driver.isRunning());
        EXPECT_EQ(clock.pendingTimers(), 1u);
        pass(200ms);
        EXPECT_GE(watched.finishedAt, 0);
    }
    EXPECT_FALSE(driver.isRunning());
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // And starts again for the next one, its ticks counted from then.
    Watched next(clock, start, 100);
    const qint64 startedAt = sinceStart();
    next.animation.start();
    pass(150ms);
    EXPECT_GE(next.finishedAt, 0);
    EXPECT_LT(next.finishedAt - startedAt, 100 + 2 * 34);
}

// A clock that reads the time in steps of `resolution` (as wall time read in
// whole milliseconds falls behind a timer's own), its timers the manual clock's.
class SteppedReadingClock final : public Clock {
public:
    SteppedReadingClock(ManualClock& time, Clock::Duration resolution) : time_(time), resolution_(resolution) {}
    TimePoint now() const override { return time_.now() - time_.now().time_since_epoch() % resolution_; }
    TimerHandle after(Duration d, std::function<void()> fn) override { return time_.after(d, std::move(fn)); }

private:
    ManualClock& time_;
    const Clock::Duration resolution_;
};

// The wipe's pulse (FrameClock, a wait of one interval renewed at each end)
// while the rows' springs run, the driver reading the time at `resolution`:
// the gaps between pulses.
std::vector<qint64> pulseGaps(Clock::Duration resolution)
{
    ManualClock time;
    SteppedReadingClock reading(time, resolution);
    PacedAnimationDriver driver(reading, 34ms);
    driver.install();
    QVariantAnimation springs;
    springs.setStartValue(0.0);
    springs.setEndValue(1.0);
    springs.setDuration(2000);
    springs.start();
    FrameClock frames(time);
    test::RenewedWait pulse(frames, 34ms, [&time] { return time.nowMs(); });
    for (int ms = 0; ms < 600; ++ms) {
        QCoreApplication::processEvents();
        time.advance(1ms);
    }
    const std::vector<qint64>& pulses = pulse.ends();
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < pulses.size(); ++i) {
        gaps.push_back(pulses[i] - pulses[i - 1]);
    }
    return gaps;
}

TEST(PacedAnimationDriver, AWaitOfOneIntervalBegunOnATickEndsOnTheNext)
{
    const std::vector<qint64> exact = pulseGaps(1ms);
    ASSERT_GE(exact.size(), 10u);
    for (std::size_t i = 0; i < exact.size(); ++i) {
        EXPECT_EQ(exact[i], 34) << "gap " << i;
    }
    // A tick whose clock reads short of an interval still reports a whole
    // one, so the wait does not slip to the tick after.
    const std::vector<qint64> coarse = pulseGaps(5ms);
    ASSERT_GE(coarse.size(), 10u);
    for (std::size_t i = 0; i < coarse.size(); ++i) {
        EXPECT_GE(coarse[i], 34) << "gap " << i;
        EXPECT_LT(coarse[i], 34 + 5) << "gap " << i;
    }
}

TEST_F(PacedDriverTest, ALateTickIsOneTickAndTheNextIsDueAnIntervalOnFromIt)
{
    Watched watched(clock, start, 2000);
    watched.animation.start();
    pass(40ms);
    const std::size_t before = watched.changedAt.size();

    // A busy loop: the tick due now fires 90 ms late.
    clock.setNow(clock.now() + 90ms);
    clock.advance(0ms);
    QCoreApplication::processEvents();
    ASSERT_EQ(watched.changedAt.size(), before + 1) << "one tick for the late one, not one per interval missed";
    const qint64 late = watched.changedAt.back();
    EXPECT_EQ(late, sinceStart());

    pass(80ms);
    ASSERT_EQ(watched.changedAt.size(), before + 3);
    EXPECT_EQ(watched.changedAt[before + 1], late + 34);
    EXPECT_EQ(watched.changedAt[before + 2], late + 68);
}

} // namespace
} // namespace larkspin
