#include "ui/notch/NotchWindowPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;

TEST(NotchWindowPolicy, FrameEasesFastThenSettlesAndEndsOnTime)
{
    const QRectF from(570, 24, 300, 60);
    const QRectF to(520, 24, 400, 60);
    EXPECT_EQ(NotchWindowPolicy::easedFrame(from, to, 0), from);
    EXPECT_EQ(NotchWindowPolicy::easedFrame(from, to, -1), from);
    EXPECT_EQ(NotchWindowPolicy::easedFrame(from, to, 0.26), to);
    EXPECT_EQ(NotchWindowPolicy::easedFrame(from, to, 5), to);

    // The curve starts steep: most of the way is behind at a third of the time.
    const QRectF early = NotchWindowPolicy::easedFrame(from, to, 0.26 / 3);
    EXPECT_GT(early.width(), 370);
    EXPECT_LT(early.width(), 400);
    EXPECT_DOUBLE_EQ(early.center().x(), 720);
    EXPECT_EQ(early.top(), 24);
    double width = from.width();
    for (double s = 0; s <= 0.26; s += 0.016) {
        const double next = NotchWindowPolicy::easedFrame(from, to, s).width();
        EXPECT_GE(next, width) << s;
        width = next;
    }
}

TEST(NotchWindowPolicy, InputShapeIsTheRegionInWholeDevicePixelsInsideTheWindow)
{
    struct Case {
        const char* name;
        QRectF region;
        double ratio;
        QRegion shape;
    };
    const QSizeF window(300, 60);
    const Case cases[] = {
        {"whole pixels", QRectF(50, 0, 200, 40), 1, QRegion(50, 0, 200, 40)},
        {"fractions grow outwards", QRectF(50.5, 0, 199.2, 40.4), 1, QRegion(50, 0, 200, 41)},
        {"twice the pixels", QRectF(50, 0, 200, 40), 2, QRegion(100, 0, 400, 80)},
        {"cut to the window", QRectF(-10, -5, 400, 40), 1, QRegion(0, 0, 300, 35)},
        {"outside the window", QRectF(400, 0, 50, 40), 1, QRegion()},
        {"empty", QRectF(), 1, QRegion()},
        {"no ratio counts as 1", QRectF(50, 0, 200, 40), 0, QRegion(50, 0, 200, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotchWindowPolicy::inputShape(c.region, window, c.ratio), c.shape);
    }
}
