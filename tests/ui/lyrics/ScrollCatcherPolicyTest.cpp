/*
 * Checks how scroll input becomes a single trigger: wheel deltas are turned into points, points
 * add up, and going above ten fires and starts again from zero. The policy functions are tested
 * first with tables of values, where the caller carries the running total. The last test sends
 * notches through a ScrollCatcher, which keeps the total itself and reports a crossing by signal.
 */
#include "ui/lyrics/ScrollCatcher.h"
#include "ui/lyrics/ScrollCatcherPolicy.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
using namespace larkspin::ScrollCatcherPolicy;

TEST(ScrollCatcherPolicy, GathersPointsAndFiresOnceAboveTen)
{
    struct Event {
        double points;
        bool ended;
        // What scroll must return for this event: the total to carry on with, and whether it
        // fired.
        Step after;
    };
    struct Case {
        const char* label;
        std::vector<Event> events;
    };
    // The limit itself does not fire, so 4+4+2 rests at 10. In the ended gesture 6+3 is dropped,
    // and the next 6 gives 6 and not 15, which would have fired. An ending event is still added
    // before the reset: 9+5 is 14 and fires.
    const Case cases[] = {
        {"4+4+2 is not above 10; 1 more fires once",
         {{4, false, {4, false}}, {4, false, {8, false}}, {2, false, {10, false}}, {1, false, {0, true}}}},
        {"one large event fires once", {{30, false, {0, true}}, {0, false, {0, false}}}},
        {"an ended gesture leaves nothing", {{6, false, {6, false}}, {3, true, {0, false}}, {6, false, {6, false}}}},
        {"firing on the ending event", {{9, false, {9, false}}, {5, true, {0, true}}}},
        {"negative deltas count by size", {{-7, false, {7, false}}, {-7, false, {0, true}}}},
        {"not a number counts nothing", {{std::numeric_limits<double>::quiet_NaN(), false, {0, false}}}},
    };
    for (const Case& c : cases) {
        double accumulated = 0;
        for (const Event& e : c.events) {
            const Step step = scroll(accumulated, e.points, e.ended);
            EXPECT_EQ(step, e.after) << c.label << " at " << e.points;
            accumulated = step.accumulated;
        }
    }
}

TEST(ScrollCatcherPolicy, WheelPointsPreferPixelsElseTwoPerNotch)
{
    struct Case {
        double pixelY;
        double angleY;
        double points;
    };
    // An angle of 120 is one notch and worth 2 points, so 60 gives 1 and -240 gives 4. A pixel
    // delta other than zero wins by its size, but an infinite one falls back to the angle.
    const Case cases[] = {
        {0, 120, 2}, {0, -240, 4}, {0, 60, 1}, {5, 120, 5}, {-3.5, 0, 3.5}, {0, 0, 0},
        {std::numeric_limits<double>::infinity(), 120, 2},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(wheelPoints(c.pixelY, c.angleY), c.points) << c.pixelY << " " << c.angleY;
    }
}

TEST(ScrollCatcher, ReportsEachCrossingAndResetsWithNoListener)
{
    ScrollCatcher catcher;
    // Five notches of 2 points make exactly 10, which is not yet above the limit.
    for (int notch = 0; notch < 5; ++notch) {
        catcher.wheel(0, 120, false);
    }
    EXPECT_DOUBLE_EQ(catcher.accumulated(), 10);
    // Nobody listens: crossing still starts again from 0.
    catcher.wheel(0, 120, false);
    EXPECT_DOUBLE_EQ(catcher.accumulated(), 0);

    QSignalSpy scrolled(&catcher, &ScrollCatcher::scrolled);
    // Twelve notches are 24 points, yet the total restarts at each crossing: the sixth notch
    // reaches 12 and fires, and so does the twelfth.
    for (int notch = 0; notch < 12; ++notch) {
        catcher.wheel(0, 120, false);
    }
    EXPECT_EQ(scrolled.count(), 2);
    EXPECT_DOUBLE_EQ(catcher.accumulated(), 0);
}
