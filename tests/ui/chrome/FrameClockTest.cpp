#include "core/async/ManualClock.h"
#include "tests/ui/chrome/RenewedWait.h"
#include "ui/chrome/FrameClock.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

// Qt's animation timer, ticked by hand: each step is one tick, 16 ms on, as
// the timer ticks while a Qt Quick animation runs. Qt starts an animation's
// timing on the next turn of the loop, so each tick lets the loop turn first.
class SteppedAnimationTimer : public QAnimationDriver {
public:
    SteppedAnimationTimer() { install(); }
    ~SteppedAnimationTimer() override { uninstall(); }

    void tick()
    {
        QCoreApplication::processEvents();
        now_ += 16;
        advance();
    }
    qint64 elapsed() const override { return now_; }
    qint64 now() const { return now_; }

private:
    qint64 now_ = 0;
};

// Something else on screen that animates for as long as the test runs.
class OtherMotion {
public:
    OtherMotion()
    {
        motion_.setStartValue(0.0);
        motion_.setEndValue(1.0);
        motion_.setDuration(60'000);
        motion_.start();
    }

private:
    QVariantAnimation motion_;
};

TEST(FrameClock, AWaitEndsOnTheFirstTickOfTheRunningAnimationsAtOrAfterItsLength)
{
    SteppedAnimationTimer ticks;
    OtherMotion motion;
    ManualClock time;
    FrameClock clock(time);

    qint64 endedAt = -1;
    const qint64 start = ticks.now();
    auto wait = clock.after(34ms, [&] { endedAt = ticks.now() - start; });
    for (int i = 0; i < 4; ++i) {
        ticks.tick();
    }
    // The ticks at 16 and 32 ms come too early; the one at 48 ms ends it.
    EXPECT_EQ(endedAt, 48);
    EXPECT_FALSE(wait.isActive());
}

TEST(FrameClock, AWaitRenewedAtItsOwnEndNeverEndsSoonerThanItsLength)
{
    SteppedAnimationTimer ticks;
    OtherMotion motion;
    ManualClock time;
    FrameClock clock(time);

    test::RenewedWait pulse(clock, 34ms, [&ticks] { return ticks.now(); });
    for (int i = 0; i < 60; ++i) {
        ticks.tick();
    }

    const std::vector<qint64>& ends = pulse.ends();
    ASSERT_GE(ends.size(), 15u);
    for (std::size_t i = 1; i < ends.size(); ++i) {
        EXPECT_GE(ends[i] - ends[i - 1], 34) << "end " << i;
        EXPECT_EQ((ends[i] - ends[i - 1]) % 16, 0) << "end " << i << " fell between two ticks";
    }
}

TEST(FrameClock, ACancelledOrDroppedWaitNeverEnds)
{
    SteppedAnimationTimer ticks;
    OtherMotion motion;
    ManualClock time;
    FrameClock clock(time);

    int ended = 0;
    auto cancelled = clock.after(20ms, [&] { ++ended; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isActive());
    {
        auto dropped = clock.after(20ms, [&] { ++ended; });
        EXPECT_TRUE(dropped.isActive());
    }
    // A wait taken after them reuses what they left and still ends, alone.
    auto kept = clock.after(20ms, [&] { ended += 10; });
    for (int i = 0; i < 4; ++i) {
        ticks.tick();
    }
    EXPECT_EQ(ended, 10);
}

TEST(FrameClock, TheTimeAndWaitsOfNoLengthAreTheGivenClocks)
{
    ManualClock time;
    FrameClock clock(time);
    EXPECT_EQ(clock.now(), time.now());
    time.advance(1500ms);
    EXPECT_EQ(clock.now(), time.now());

    bool ended = false;
    auto wait = clock.after(0ms, [&] { ended = true; });
    EXPECT_FALSE(ended);
    time.advance(0ms);
    EXPECT_TRUE(ended);
}

TEST(FrameClock, WithNothingElseAnimatingAWaitEndsOnItsOwn)
{
    ManualClock time;
    FrameClock clock(time);
    QEventLoop loop;
    QElapsedTimer since;
    since.start();
    qint64 endedAfter = -1;
    auto wait = clock.after(30ms, [&] {
        endedAfter = since.elapsed();
        loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(endedAfter, 29);
}

} // namespace
} // namespace larkspin
