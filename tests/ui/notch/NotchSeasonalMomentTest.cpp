/*
 * Checks when the New Year moment and the reindeer crossing start, restart, end and clear
 * themselves. Both take the first value they are given as a starting point and begin only on a
 * later change. After that a frame is there for a fixed time, while the active state lasts 0.1 s
 * longer, until a clean-up timer ends it. The clock is manual, so the tests can stop exactly on
 * those edges and at the time when an earlier run's clean-up would have come due.
 */
#include "ui/notch/NotchSeasonalMoment.h"

#include "core/async/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

SeasonalPolicy::Plan notchPlan(SeasonalPolicy::Season season, bool reduceMotion = false)
{
    return *SeasonalPolicy::plan(season, SeasonalPolicy::Surface::notch, reduceMotion);
}

} // namespace

TEST(NotchSeasonalMoment, ASongChangeShowsTheMomentForSixSeconds)
{
    ManualClock clock;
    NotchSeasonalMoment moment(clock);
    const auto plan = notchPlan(SeasonalPolicy::Season::newYear);
    moment.setInputs(plan, QStringLiteral("First"), 0);
    EXPECT_FALSE(moment.frame(false)) << "the first song starts nothing";
    // Setting the same inputs again is no change, so repeated updates during one song start
    // nothing.
    moment.setInputs(plan, QStringLiteral("First"), 0);
    EXPECT_FALSE(moment.isActive());

    moment.setInputs(plan, QStringLiteral("Second"), 0);
    EXPECT_EQ(moment.burstKey(), QStringLiteral("Second|0"));
    ASSERT_TRUE(moment.frame(false));
    clock.advance(4800ms);
    // The last instant at full strength: the fade takes the final 1.2 s of the six.
    EXPECT_DOUBLE_EQ(moment.frame(false)->opacity, 1);
    clock.advance(1200ms);
    EXPECT_FALSE(moment.frame(false));
    EXPECT_TRUE(moment.isActive());
    clock.advance(100ms);
    EXPECT_FALSE(moment.isActive()) << "cleared 0.1 s after its end";

    // To and from an empty title starts nothing.
    moment.setInputs(plan, QString(), 0);
    // The empty title has replaced "Second" as the one to compare with, so "Third" counts as a
    // first song.
    moment.setInputs(plan, QStringLiteral("Third"), 0);
    EXPECT_FALSE(moment.isActive());
}

TEST(NotchSeasonalMoment, ARestartTwoSecondsLaterRunsSixSecondsFromTheSecondChange)
{
    ManualClock clock;
    NotchSeasonalMoment moment(clock);
    const auto plan = notchPlan(SeasonalPolicy::Season::newYear);
    moment.setInputs(plan, QStringLiteral("A"), 0);
    moment.setInputs(plan, QStringLiteral("B"), 0);
    clock.advance(2s);
    moment.setInputs(plan, QStringLiteral("C"), 0);
    // 2 + 4.1 = 6.1 s after "B". Had the restart left the first clean-up in place, it would end
    // the moment of "C" here, only 4.1 s into its run.
    clock.advance(4100ms); // the first moment's clean-up time
    ASSERT_TRUE(moment.isActive());
    EXPECT_NEAR(moment.frame(false)->elapsed, 4.1, 1e-9);
    clock.advance(1900ms);
    EXPECT_FALSE(moment.frame(false));
    clock.advance(100ms);
    EXPECT_FALSE(moment.isActive());
}

TEST(NotchSeasonalMoment, MidnightTicksStartMomentsOnlyInTheNewYearPlan)
{
    ManualClock clock;
    NotchSeasonalMoment newYear(clock);
    newYear.setInputs(notchPlan(SeasonalPolicy::Season::newYear, true), QString(), 0);
    // The title stays empty, so the counter going from 0 to 1 is what starts this moment. The key
    // holds both parts, which makes it "|1".
    newYear.setInputs(notchPlan(SeasonalPolicy::Season::newYear, true), QString(), 1);
    EXPECT_EQ(newYear.burstKey(), QStringLiteral("|1"));
    ASSERT_TRUE(newYear.frame(false));
    EXPECT_FALSE(newYear.frame(false)->burstsLive);
    clock.advance(3s);
    EXPECT_FALSE(newYear.frame(false)) << "a stilled moment lasts 3 s";

    NotchSeasonalMoment christmas(clock);
    const auto plan = notchPlan(SeasonalPolicy::Season::christmas);
    christmas.setInputs(plan, QStringLiteral("A"), 0);
    // Title and counter change together, and neither starts anything under the Christmas plan.
    christmas.setInputs(plan, QStringLiteral("B"), 1);
    EXPECT_FALSE(christmas.isActive());
    EXPECT_FALSE(christmas.frame(true));
}

TEST(NotchReindeerCrossing, CrossesOncePerSongChangeAndRestartsOnANewOne)
{
    ManualClock clock;
    NotchReindeerCrossing crossing(clock);
    const QSizeF frame(300, 20);
    crossing.setTrigger(QStringLiteral("A"));
    EXPECT_FALSE(crossing.isCrossing());
    crossing.setTrigger(QStringLiteral("B"));
    clock.advance(1s);
    crossing.setTrigger(QStringLiteral("C"));
    const auto restarted = crossing.frame(frame, 13, false);
    ASSERT_TRUE(restarted);
    // A crossing at its very start stands one full reindeer width left of the frame. A run carried
    // on from "B" would already be 1 s further along.
    EXPECT_NEAR(restarted->reindeer.x(), -13 * NotchSeasonalPolicy::reindeerAspect, 1e-9);
    // 1 + 2.3 = 3.3 s after "B", when the first run's 3.2 s and the 0.1 s of grace are over. The
    // crossing of "C" is 2.3 s old and must go on.
    clock.advance(2300ms); // the first crossing's clean-up
    EXPECT_TRUE(crossing.isCrossing());
    clock.advance(900ms);
    EXPECT_FALSE(crossing.frame(frame, 13, false)) << "gone 3.2 s after the second change";
    clock.advance(100ms);
    EXPECT_FALSE(crossing.isCrossing());
}

TEST(NotchReindeerCrossing, ARemovedCrossingIsNeverTouchedByItsCleanUp)
{
    ManualClock clock;
    // Held by pointer so that it can be destroyed while the clock lives on.
    auto crossing = std::make_unique<NotchReindeerCrossing>(clock);
    crossing->setTrigger(QStringLiteral("A"));
    crossing->setTrigger(QStringLiteral("B"));
    crossing.reset();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // Goes past the 3.3 s at which the clean-up was due, so a callback left behind would run on
    // the destroyed object.
    clock.advance(4s);
}
