/*
 * Checks the notch window's geometry as pure calculations, with no window or screen. One test
 * samples the eased move between two frames over its 0.26 seconds, and the others turn logical
 * rectangles into regions of device pixels. The region tests run tables of cases, each named
 * through SCOPED_TRACE so that a failure tells which row broke. Expected regions are written out
 * by hand rather than computed.
 */
#include "ui/notch/NotchWindowPolicy.h"

#include <QList>

#include <gtest/gtest.h>

#include <cmath>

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
    // Width 370 is 70 of the 100 to gain, so over 70% of the way must be done after a third of the
    // time; a linear ease would only reach about 333.
    EXPECT_GT(early.width(), 370);
    EXPECT_LT(early.width(), 400);
    // Both frames are centred on 720 (570 + 150 and 520 + 200), so x and width must ease in step
    // or the notch would drift sideways.
    EXPECT_DOUBLE_EQ(early.center().x(), 720);
    EXPECT_EQ(early.top(), 24);
    double width = from.width();
    for (double s = 0; s <= 0.26; s += 0.016) {
        const double next = NotchWindowPolicy::easedFrame(from, to, s).width();
        // Equal widths pass because the first sample, at 0, repeats the starting width. Any
        // shrinking step fails, so the curve may not overshoot and come back.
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
    // Edges are rounded outwards, not sizes: 50.5 to 249.7 becomes 50 to 250, and a height of 40.4
    // becomes 41. Cutting moves an edge without shifting the rest, so y from -5 to 35 leaves 0 to
    // 35. The window is in logical units too: at ratio 2 the shape runs to pixel 500, past 300,
    // and must not be cut there.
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

TEST(NotchWindowPolicy, PillShapeKeepsThePillAndCutsItsRoundedCorners)
{
    struct Case {
        const char* name;
        QRectF pill;
        double top;
        double bottom;
        double ratio;
        QRect bounds;
        QList<QPoint> inside;
        QList<QPoint> outside;
    };
    // Points name whole pixels, so a pill from x 50 with width 200 holds 50 to 249, and 250 is
    // already outside. In the last row a radius of 50 on a height of 20 comes down to 10, which
    // still leaves the middle of each edge in the shape.
    const Case cases[] = {
        {"square top, round bottom", QRectF(50, 0, 200, 40), 0, 12, 1, QRect(50, 0, 200, 40),
         {{50, 0}, {249, 0}, {150, 39}, {50, 20}, {249, 20}},
         {{50, 39}, {249, 39}, {49, 20}, {250, 20}, {150, 40}}},
        {"round all round", QRectF(50, 0, 200, 40), 12, 12, 1, QRect(50, 0, 200, 40),
         {{150, 0}, {150, 39}, {50, 20}},
         {{50, 0}, {249, 0}, {50, 39}, {249, 39}}},
        {"twice the pixels", QRectF(50, 0, 200, 40), 0, 12, 2, QRect(100, 0, 400, 80),
         {{100, 0}, {300, 79}, {100, 40}},
         {{100, 79}, {499, 79}}},
        {"radii beyond half the height are half the height", QRectF(0, 0, 100, 20), 50, 50, 1, QRect(0, 0, 100, 20),
         {{50, 0}, {50, 19}, {0, 10}},
         {{0, 0}, {99, 19}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion shape = NotchWindowPolicy::pillShape(c.pill, c.top, c.bottom, c.ratio);
        EXPECT_EQ(shape.boundingRect(), c.bounds);
        for (const QPoint& p : c.inside) {
            EXPECT_TRUE(shape.contains(p)) << p.x() << "," << p.y();
        }
        for (const QPoint& p : c.outside) {
            EXPECT_FALSE(shape.contains(p)) << p.x() << "," << p.y();
        }
    }
}

TEST(NotchWindowPolicy, PillShapeOfNothingOrNoNumberIsEmpty)
{
    // NaN compares false with everything, so a check such as width <= 0 alone would let it
    // through.
    const double nan = std::nan("");
    EXPECT_TRUE(NotchWindowPolicy::pillShape(QRectF(), 0, 12, 1).isEmpty());
    EXPECT_TRUE(NotchWindowPolicy::pillShape(QRectF(0, 0, nan, 40), 0, 12, 1).isEmpty());
    EXPECT_TRUE(NotchWindowPolicy::pillShape(QRectF(0, 0, 200, -4), 0, 12, 1).isEmpty());
    // A radius that is no number squares its corners.
    EXPECT_TRUE(NotchWindowPolicy::pillShape(QRectF(0, 0, 200, 40), nan, nan, 1).contains(QPoint(0, 39)));
}
