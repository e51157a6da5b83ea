/*
 * Checks the conversion of a window frame from pixels to a screen's logical points with a table of
 * frames, screens and ratios. The distance from the screen's top left and the size are divided by
 * the ratio, while the top left itself stays unscaled.
 */
#include "platform/ScreenWindows.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;

namespace {

TEST(ScreenWindows, aFrameInPixelsIsTakenIntoTheScreensPointsFromItsTopLeft)
{
    const QRect primary(0, 0, 720, 450);
    // Qt keeps a second screen's top left where the window system has it.
    const QRect right(1440, 0, 960, 540);
    // NaN compares false with everything, so a test for "zero or less" alone would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QRect frame;
        QRect screen;
        double ratio;
        QRectF expected;
    };
    // On the second screen at 2, x 1640 becomes 1440 + (1640 - 1440) / 2 = 1540. Left of it the
    // offset is negative: 1440 + (1040 - 1440) / 2 = 1240.
    const Case cases[] = {
        {"at 1 nothing changes", QRect(10, 20, 300, 200), primary, 1, QRectF(10, 20, 300, 200)},
        {"the whole screen at 2", QRect(0, 0, 1440, 900), primary, 2, QRectF(0, 0, 720, 450)},
        {"a window on it at 2", QRect(100, 60, 400, 300), primary, 2, QRectF(50, 30, 200, 150)},
        {"at 1.5", QRect(0, 0, 1440, 900), QRect(0, 0, 960, 600), 1.5, QRectF(0, 0, 960, 600)},
        {"at 0.5", QRect(0, 0, 1440, 900), QRect(0, 0, 2880, 1800), 0.5, QRectF(0, 0, 2880, 1800)},
        {"the whole second screen at 2", QRect(1440, 0, 1920, 1080), right, 2, QRectF(1440, 0, 960, 540)},
        {"a window on the second screen at 2", QRect(1640, 100, 400, 200), right, 2, QRectF(1540, 50, 200, 100)},
        // Beside the screen it stays beside it.
        {"left of the second screen", QRect(1040, 0, 400, 300), right, 2, QRectF(1240, 0, 200, 150)},
        {"right of the primary", QRect(1440, 0, 200, 100), primary, 2, QRectF(720, 0, 100, 50)},
        {"above the second screen", QRect(1440, -100, 200, 100), right, 2, QRectF(1440, -50, 100, 50)},
        {"a ratio of 0 counts as 1", QRect(100, 60, 400, 300), primary, 0, QRectF(100, 60, 400, 300)},
        {"a negative ratio counts as 1", QRect(100, 60, 400, 300), primary, -2, QRectF(100, 60, 400, 300)},
        {"no number counts as 1", QRect(100, 60, 400, 300), primary, nan, QRectF(100, 60, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logicalFrame(c.frame, c.screen, c.ratio), c.expected);
    }
}

} // namespace
