// The compact panel's steps on the injected clock: the scrolling title's
// loop, the level bars that move with it and the seek bar's creep that
// waits for it, driven by a ManualClock instead of real time.

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/ManualClock.h"
#include "ui/chrome/MarqueeLoopStepper.h"
#include "ui/panel/CreepPacing.h"
#include "ui/panel/LevelBarsMotion.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

class PanelSteps : public ::testing::Test {
protected:
    // A loop of 300 points in 10 s after a 550 ms delay, in 2-point steps:
    // a step every 66.7 ms.
    void startTitle() { stepper.start(550, 300, 10000); }

    ManualClock clock;
    QQuickItem row;
    MarqueeLoopStepper stepper{clock};
};

TEST_F(PanelSteps, TheTitleRestsThroughItsDelayThenStepsAndPassesOnWithNoRest)
{
    stepper.setTarget(&row);
    QSignalSpy steps(&stepper, &MarqueeLoopStepper::stepped);
    startTitle();
    clock.advance(549ms);
    EXPECT_EQ(row.x(), 0);
    EXPECT_EQ(steps.count(), 0) << "it moved in its delay";
    clock.advance(71ms); // 70 ms into the pass
    EXPECT_EQ(row.x(), -2);
    EXPECT_EQ(steps.count(), 1);
    clock.advance(10000ms - 70ms - 10ms); // 10 ms before the pass ends
    EXPECT_EQ(row.x(), -298);
    clock.advance(10ms);
    EXPECT_EQ(row.x(), 0) << "the next pass starts at once";
    clock.advance(70ms);
    EXPECT_EQ(row.x(), -2) << "and moves on with no rest";
    // The first pass's 149 steps, the jump back and the next pass's first.
    EXPECT_EQ(steps.count(), 151);

    stepper.stop();
    const int stopped = steps.count();
    clock.advance(1000ms);
    EXPECT_EQ(steps.count(), stopped);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// On its own, a tick every 0.28 s, each eased in two steps.
TEST_F(PanelSteps, TheBarsTickOnTheirOwnBeatAndEaseInTwoSteps)
{
    LevelBarsMotion bars(clock);
    bars.classBegin();
    bars.setActive(true);
    bars.componentComplete();
    QSignalSpy ticks(&bars, &LevelBarsMotion::levelsChanged);
    QSignalSpy own(&bars, &LevelBarsMotion::ownTick);
    QSignalSpy pictures(&bars, &LevelBarsMotion::heightsChanged);
    clock.advance(279ms);
    EXPECT_EQ(ticks.count(), 0);
    clock.advance(1ms + 4 * 280ms);
    EXPECT_EQ(ticks.count(), 5);
    EXPECT_EQ(own.count(), 5);
    EXPECT_LE(pictures.count(), 2 * ticks.count());
    EXPECT_GE(pictures.count(), ticks.count()) << "the bars did not move";

    bars.setActive(false);
    clock.advance(2000ms);
    EXPECT_EQ(ticks.count(), 5) << "off screen, the bars stand still";
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Paced by the title, the bars take their ticks at its steps, on their own
// beat, and their own timer never fires; once the title stops, the bars
// tick on their own again at their 0.28 s.
TEST_F(PanelSteps, TheTitlesStepsTakeTheBarsTicksUntilTheyStop)
{
    stepper.setTarget(&row);
    LevelBarsMotion bars(clock);
    bars.classBegin();
    bars.setActive(true);
    bars.componentComplete();
    bars.setPacer(&stepper);
    QSignalSpy ticks(&bars, &LevelBarsMotion::levelsChanged);
    QSignalSpy own(&bars, &LevelBarsMotion::ownTick);
    stepper.start(0, 300, 10000);
    clock.advance(2800ms);
    EXPECT_GE(ticks.count(), 9);
    EXPECT_LE(ticks.count(), 10);
    EXPECT_EQ(own.count(), 0) << "the bars' own timer fired between the title's steps";

    stepper.stop();
    ticks.clear();
    clock.advance(2800ms);
    EXPECT_GE(ticks.count(), 9) << "a timer left at the paced wait ticks less often";
    EXPECT_LE(ticks.count(), 10);
    EXPECT_GE(own.count(), 9);
}

TEST_F(PanelSteps, ACreepWaitsForTheTitlesNextStepOrATenthOfASecond)
{
    stepper.setTarget(&row);
    CreepPacing creep(clock);
    QSignalSpy due(&creep, &CreepPacing::due);
    EXPECT_FALSE(creep.hold()) << "nothing steps beside the bar";

    creep.setPacer(&stepper);
    stepper.start(0, 300, 10000);
    clock.advance(70ms); // the first step, at 67 ms
    ASSERT_EQ(row.x(), -2);
    EXPECT_TRUE(creep.hold());
    clock.advance(63ms);
    EXPECT_EQ(due.count(), 0) << "drawn before the title's next step";
    clock.advance(7ms); // the next step, at 134 ms
    EXPECT_EQ(due.count(), 1) << "drawn in the title's next step";

    stepper.stop();
    EXPECT_TRUE(creep.hold()) << "a step came 6 ms ago";
    clock.advance(99ms);
    EXPECT_EQ(due.count(), 1);
    clock.advance(1ms);
    EXPECT_EQ(due.count(), 2) << "drawn on its own once no step came";
    EXPECT_FALSE(creep.hold()) << "no step for a tenth of a second";

    creep.release();
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
} // namespace larkspin
