/*
 * Checks how a row's duration, progress and width become the two time texts and the bar's width,
 * and when the row shows placeholders instead. Every case compares the whole row at once.
 */
#include "ui/panel/SeekRowPolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;

namespace {

TEST(SeekRowPolicy, TimesShowOnlyForALiveRowAndTheBarKeepsItsMinimum)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The bar gets the width less 88 but at least 40: 232 gives 144, while 100 would give 12 and
    // is held at 40, as is an infinite width. A duration of 0.25 is still too short to be live and
    // 0.26 is enough. With 200 s at 0.05 the texts are 0:10 and -3:10; NaN progress counts as 0.
    const struct {
        double duration;
        double progress;
        double width;
        bool rests;
        SeekRowPolicy::SeekRow row;
    } cases[] = {
        {200, 0.05, 232, false, {true, "0:10", "-3:10", 144}},
        {0.26, 0, 232, false, {true, "0:00", "-0:00", 144}},
        {0.25, 0, 232, false, {false, "--:--", "--:--", 144}},
        {200, 0.05, 232, true, {false, "--:--", "--:--", 144}},
        {nan, 0.5, 232, false, {false, "--:--", "--:--", 144}},
        {inf, 0.5, 232, false, {false, "--:--", "--:--", 144}},
        {200, nan, 100, false, {true, "0:00", "-3:20", 40}},
        {200, 1, inf, false, {true, "3:20", "-0:00", 40}},
        // A drag past the end never shows a negative remaining time.
        {100, 1.4, 300, false, {true, "2:20", "-0:00", 212}},
        {4000, 0.5, 300, false, {true, "33:20", "-33:20", 212}},
        {4000, 1, 0, false, {true, "1:06:40", "-0:00", 40}},
        {-inf, 0.5, 232, false, {false, "--:--", "--:--", 144}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SeekRowPolicy::seekRow(c.duration, c.progress, c.width, c.rests), c.row)
            << c.duration << " " << c.progress << " " << c.width << " " << c.rests;
    }
}

} // namespace
