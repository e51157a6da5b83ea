/*
 * Checks how outlines become planes of 8-bit pixel coverage, where 0 is untouched and 255 is
 * wholly inside. Each test builds a painter path, sends it through coverageOf and compares single
 * pixels or their sum with areas worked out by geometry. Between them the tests cover straight and
 * curved edges, the winding rule, and input that is off the canvas, not finite or without pixels.
 */
#include "desktoplyrics/DesktopLyricsGlyphCoverage.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace larkspin {
namespace {

using DesktopLyricsBoxBlur::Plane;

Plane coverageOf(const QPainterPath& outline, int width, int height, double scale = 1, QPointF origin = {})
{
    DesktopLyricsGlyphCoverage canvas(width, height);
    canvas.add(outline, scale, origin);
    Plane plane;
    canvas.draw(plane);
    return plane;
}

// Length of the overlap between the span from..to and the pixel cell..cell+1. For 1.25 to 5.75,
// cell 1 gives 2 - 1.25 = 0.75, and cell 6 gives 5.75 - 6, which is clamped to 0.
double share(double from, double to, int cell)
{
    return std::clamp(std::min(to, cell + 1.0) - std::max(from, double(cell)), 0.0, 1.0);
}

TEST(DesktopLyricsGlyphCoverage, ARectangleCoversEachPixelByItsArea)
{
    struct Case {
        const char* what;
        QRectF rect; // in the outline's units
        double scale;
        QPointF origin;
    };
    const Case cases[] = {
        {"on whole pixels", {2, 3, 5, 4}, 1, {}},
        {"at fractions", {1.25, 2.5, 4.5, 3.75}, 1, {}},
        {"scaled and moved", {0.5, 0.25, 2.25, 1.5}, 2, {0.3, 0.6}},
        {"cut by every edge", {-3.5, -2.25, 20, 20}, 1, {}},
    };
    for (const Case& c : cases) {
        QPainterPath outline;
        outline.addRect(c.rect);
        const Plane plane = coverageOf(outline, 12, 10, c.scale, c.origin);
        ASSERT_EQ(plane.width, 12);
        ASSERT_EQ(plane.height, 10);
        // The outline is scaled first and moved afterwards, so the origin is in pixels. In the
        // third case the left edge lands at 0.5 * 2 + 0.3 = 1.3 and the right edge at 5.8.
        const QRectF placed(c.rect.topLeft() * c.scale + c.origin, c.rect.size() * c.scale);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                const double area = share(placed.left(), placed.right(), x) * share(placed.top(), placed.bottom(), y);
                // An upright rectangle covers a pixel by the product of its two overlaps. In the
                // second case pixel 1,2 gets 0.75 * 0.5 = 0.375, about 96 of 255; the tolerance of
                // one step leaves room for rounding.
                EXPECT_NEAR(plane.row(y)[x], area * 255, 1) << c.what << " at " << x << "," << y;
            }
        }
    }
}

TEST(DesktopLyricsGlyphCoverage, CurvesAndSlopesKeepTheirArea)
{
    struct Case {
        const char* what;
        QPainterPath outline;
        double area;
    };
    QPainterPath circle;
    circle.addEllipse(QPointF(20.3, 18.7), 12, 12);
    QPainterPath triangle;
    triangle.moveTo(3.2, 30.5);
    triangle.lineTo(20.7, 2.1);
    triangle.lineTo(37.9, 33.3);
    triangle.closeSubpath();
    QPainterPath open; // a figure left open is filled as if closed
    open.moveTo(5, 5);
    open.lineTo(25, 5);
    open.lineTo(25, 15);
    // The circle has radius 12, the triangle's area is half the cross product of two sides, about
    // 517.2, and the open figure closes into a right triangle with legs of 20 and 10.
    const Case cases[] = {
        {"circle", circle, std::numbers::pi * 144},
        {"triangle", triangle, std::abs((20.7 - 3.2) * (33.3 - 30.5) - (37.9 - 3.2) * (2.1 - 30.5)) / 2},
        {"open figure", open, 100},
    };
    for (const Case& c : cases) {
        const Plane plane = coverageOf(c.outline, 40, 40);
        double sum = 0;
        for (const uchar v : plane.values)
            sum += v / 255.0;
        EXPECT_NEAR(sum, c.area, c.area * 0.005) << c.what;
        // Inside is whole, far outside untouched.
        EXPECT_EQ(plane.row(0)[39], 0) << c.what;
    }
    const Plane round = coverageOf(circle, 40, 40);
    EXPECT_EQ(round.row(18)[20], 255);
    // Pixel 36 starts 15.7 to the right of the centre, beyond the radius of 12.
    EXPECT_EQ(round.row(18)[36], 0);
}

TEST(DesktopLyricsGlyphCoverage, FiguresFillByTheNonZeroRule)
{
    // Two squares drawn the same way round overlap without doubling; one
    // drawn the other way inside a larger one cuts a hole.
    QPainterPath overlapping;
    overlapping.addRect(2, 2, 6, 6);
    overlapping.addRect(5, 5, 6, 6);
    const Plane union_ = coverageOf(overlapping, 14, 14);
    // This pixel lies in both squares, with a winding of two. An even-odd fill would leave it
    // empty, so this is the check that tells the two rules apart.
    EXPECT_EQ(union_.row(6)[6], 255);
    EXPECT_EQ(union_.row(3)[3], 255);
    EXPECT_EQ(union_.row(3)[10], 0);

    QPainterPath holed;
    holed.addRect(1, 1, 12, 12);
    // Goes down the left side first, against the direction of addRect, so the windings inside
    // cancel to 1 - 1 = 0.
    holed.moveTo(4, 4);
    holed.lineTo(4, 10);
    holed.lineTo(10, 10);
    holed.lineTo(10, 4);
    holed.closeSubpath();
    const Plane ring = coverageOf(holed, 14, 14);
    EXPECT_EQ(ring.row(7)[7], 0);
    EXPECT_EQ(ring.row(2)[7], 255);
}

TEST(DesktopLyricsGlyphCoverage, NothingOutsideOrNotANumberDrawsOrBreaks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    QPainterPath square;
    square.addRect(0, 0, 4, 4);
    struct Case {
        const char* what;
        double scale;
        QPointF origin;
    };
    const Case cases[] = {
        {"far left", 1, {-100, 2}},
        {"far below", 1, {2, 100}},
        {"scale not a number", nan, {}},
        {"origin not a number", 1, {nan, 1}},
        {"huge scale", huge, {}},
    };
    for (const Case& c : cases) {
        const Plane plane = coverageOf(square, 8, 8, c.scale, c.origin);
        ASSERT_EQ(plane.values.size(), 64u) << c.what;
        // Only the two cases moved off the canvas must be blank. Comparisons with NaN are false,
        // so the remaining cases are held to no more than a plane of full size.
        if (c.origin.x() < -50 || c.origin.y() > 50) {
            for (const uchar v : plane.values)
                EXPECT_EQ(v, 0) << c.what;
        }
    }
    // An edge too flat for its slope to be a number, far to the right.
    QPainterPath sliver;
    sliver.moveTo(1, 0);
    // The run per unit of height is about 1e9 / 1e-310, which is too large for a double and
    // becomes infinite.
    sliver.lineTo(1e9, 1e-310);
    sliver.lineTo(1e9, 2e-310);
    sliver.lineTo(1, 4);
    sliver.closeSubpath();
    const Plane flat = coverageOf(sliver, 8, 8);
    ASSERT_EQ(flat.values.size(), 64u);
    // Row 6 lies below the whole figure, which ends at y = 4, so a bad slope must not spill into
    // it.
    EXPECT_EQ(flat.row(6)[3], 0);
    // A canvas of no pixels takes outlines and gives an empty plane.
    EXPECT_TRUE(coverageOf(square, 0, 5).values.empty());
    EXPECT_TRUE(coverageOf(square, -3, -3).values.empty());
}

} // namespace
} // namespace larkspin
