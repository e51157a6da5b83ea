/*
 * Checks the arithmetic behind the level bars: a random-like fraction becomes a level, levels
 * become eased heights in whole points, and elapsed time gives the ease steps and the next tick.
 * The functions are called with plain numbers, so no clock or widget is needed.
 */
#include "ui/panel/LevelBarsPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::LevelBarsPolicy;

namespace {

TEST(LevelBarsPolicy, ALevelRunsFromAFifthToFullBothEndsIncluded)
{
    EXPECT_DOUBLE_EQ(level(0), 0.2);
    // Half way gives 0.2 + 0.5 * 0.8 = 0.6.
    EXPECT_DOUBLE_EQ(level(0.5), 0.2 + 5000.0 / 10000 * 0.8);
    EXPECT_DOUBLE_EQ(level(0.99999), 1.0);
    for (const double outside : {-1.0, 1.0, 7.0}) {
        EXPECT_GE(level(outside), 0.2) << outside;
        EXPECT_LE(level(outside), 1.0) << outside;
    }
}

// Bars of 10 points easing from 2 to a full bar: slow at both ends, whole
// points, the levels themselves at the end.
TEST(LevelBarsPolicy, TheEaseGoesInWholePointsSlowAtBothEnds)
{
    struct Case {
        double t;
        int expected;
    };
    // A straight line from 2 to 10 would give 4 and 8 at the quarters; 3 and 9 show the slow ends.
    // Times outside 0 to 1 are held to the nearest end.
    for (const Case& c : {Case{0, 2}, Case{0.1, 2}, Case{0.25, 3}, Case{0.5, 6}, Case{0.75, 9}, Case{1, 10},
                          Case{-1, 2}, Case{3, 10}}) {
        EXPECT_EQ(eased({2}, {1.0}, 10, c.t), QList<int>{c.expected}) << c.t;
    }
    EXPECT_EQ(eased({}, {0.35, 0.6}, 10, 1), (QList<int>{4, 6})) << "no heights yet: the levels at once";
    EXPECT_EQ(eased({8}, {0.2, 0.2}, 10, 0.5), (QList<int>{5, 1})) << "a bar with no height eases up from 0";
}

TEST(LevelBarsPolicy, TheEasesStepsFallDueAlongItsLength)
{
    for (const auto& [elapsed, steps] : {std::pair{-5.0, 0}, {0.0, 0}, {124.0, 0}, {125.0, 1}, {249.0, 1},
                                         {250.0, 2}, {5000.0, 2}}) {
        EXPECT_EQ(dueEaseSteps(elapsed), steps) << elapsed;
    }
}

TEST(LevelBarsPolicy, TicksKeepTheirBeatUnlessTheyFellATickBehind)
{
    EXPECT_DOUBLE_EQ(nextTick(1000, 1010), 1280) << "a tick taken late keeps the beat";
    EXPECT_DOUBLE_EQ(nextTick(1000, 1279), 1280);
    // At 1280 the next tick is already due, so 280 is added to now.
    EXPECT_DOUBLE_EQ(nextTick(1000, 1280), 1560) << "a tick behind: a new beat from now";
    EXPECT_DOUBLE_EQ(nextTick(1000, 5000), 5280);
}

} // namespace
