/*
 * Checks the arithmetic that turns a lyric row's distance from the active line into its look and
 * its movement. depth() gives the values at rest, between() blends two such depths, settledness()
 * tells how close a moving row is to its rest, and rowTransform() makes the matrix, snapped to
 * device pixels only near rest. Other tests cover whether a change of line glides, how long a row
 * waits and how far it has travelled. decideGlide() carries state from one call to the next, in
 * the GlideMemory its caller passes in.
 */
#include "ui/lyrics/LyricDepthPolicy.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace larkspin;
using namespace larkspin::LyricDepthPolicy;

namespace {

// Compares field by field, so a failure names both the case and the value that is off.
void expectDepth(const Depth& got, const Depth& want, const char* label)
{
    EXPECT_DOUBLE_EQ(got.scale, want.scale) << label;
    EXPECT_DOUBLE_EQ(got.tilt, want.tilt) << label;
    EXPECT_DOUBLE_EQ(got.lift, want.lift) << label;
    EXPECT_DOUBLE_EQ(got.blur, want.blur) << label;
    EXPECT_DOUBLE_EQ(got.opacity, want.opacity) << label;
    EXPECT_DOUBLE_EQ(got.parallax, want.parallax) << label;
}

QPointF mapped(const QMatrix4x4& m, QPointF p)
{
    // map() divides by w, so the point comes back where the perspective puts it.
    return m.map(p);
}

} // namespace

TEST(LyricDepthPolicy, DepthByDistanceSideAndReduceMotion)
{
    struct Case {
        const char* label;
        std::optional<int> distance;
        bool reduce;
        Depth want;
    };
    // Distance counts downwards, and the tilt has the opposite sign: rows below the active line
    // tilt negative, rows above positive. No active line is nullopt, not 0, which is the active
    // line itself. Reduced motion drops scale, tilt, lift and parallax but keeps the blur and
    // opacity of the distance.
    const Case cases[] = {
        {"active", 0, false, {1.035, 0, 10, 0, 1.0, 0}},
        {"one below", 1, false, {0.978, -4, 0, 0.7, 1.0, 0.15}},
        {"one above", -1, false, {0.978, 4, 0, 0.7, 1.0, 0.15}},
        {"two below", 2, false, {0.974, -6, 0, 1.0, 0.82, 0.25}},
        {"five below", 5, false, {0.97, -7, 0, 1.3, 0.68, 0.28}},
        {"five above", -5, false, {0.97, 7, 0, 1.3, 0.68, 0.28}},
        {"no active line", std::nullopt, false, {1, 0, 0, 0.7, 1, 0}},
        {"no active line, reduced", std::nullopt, true, {1, 0, 0, 0.7, 1, 0}},
        {"active, reduced", 0, true, {1, 0, 0, 0, 1.0, 0}},
        {"far, reduced", -40, true, {1, 0, 0, 1.3, 0.68, 0}},
    };
    for (const Case& c : cases) {
        expectDepth(depth(c.distance, c.reduce), c.want, c.label);
    }
}

TEST(LyricDepthPolicy, GlidesOnlyForSmallStepsAndRepeatsItsDecision)
{
    struct Step {
        int active;
        bool glides;
        GlideMemory after;
    };
    // A change of one or two lines glides in either direction. The last step, from -1 to 0,
    // differs by one as well, yet does not glide, because -1 means that no line is active.
    const Step steps[] = {
        {-1, false, {-1, false}}, // first layout, nothing active
        {4, false, {4, false}},   // first line after none
        {4, false, {4, false}},   // same line: repeats
        {5, true, {5, true}},
        {5, true, {5, true}},     // same line: repeats the glide
        {7, true, {7, true}},
        {10, false, {10, false}}, // a jump of 3
        {8, true, {8, true}},     // back by 2
        {-1, false, {-1, false}},
        {0, false, {0, false}},
    };
    // One memory runs through the whole table, so each step depends on those before it and the
    // order matters.
    GlideMemory memory;
    for (const Step& s : steps) {
        EXPECT_EQ(decideGlide(memory, s.active), s.glides) << s.active;
        EXPECT_EQ(memory, s.after) << s.active;
    }
}

TEST(LyricDepthPolicy, ParallaxStaggerAndRowGlidesByDistance)
{
    struct Case {
        std::optional<int> distance;
        bool reduce;
        double points;
        double stagger;
        bool glides; // when the list glides
    };
    // The points are 30 times the row's parallax: 0.15 gives 4.5 and 0.25 gives 7.5. The stagger
    // grows by 0.04 s a line and stops at three lines, 0.12 s. A row 8 lines away still glides,
    // one 9 away does not.
    const Case cases[] = {
        {0, false, 0, 0, true},          {1, false, 4.5, 0.04, true},    {-2, false, 7.5, 0.08, true},
        {3, false, 8.4, 0.12, true},     {-8, false, 8.4, 0.12, true},   {9, false, 8.4, 0.12, false},
        {-9, false, 8.4, 0.12, false},   {2, true, 0, 0, false},         {std::nullopt, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        // 99 only labels the case without a distance in a failure message.
        const int d = c.distance.value_or(99);
        EXPECT_NEAR(parallaxPoints(c.distance, c.reduce), c.points, 1e-9) << d;
        EXPECT_NEAR(staggerSeconds(c.distance, c.reduce), c.stagger, 1e-9) << d;
        EXPECT_EQ(rowGlides(true, c.distance, c.reduce), c.glides) << d;
        // When the list itself does not glide, no row does.
        EXPECT_FALSE(rowGlides(false, c.distance, c.reduce)) << d;
    }
}

TEST(LyricDepthPolicy, ARowsTravelWaitsOutItsStaggerAndEndsExactlyAtOne)
{
    const QEasingCurve curve(QEasingCurve::InOutQuad);
    struct Case {
        const char* what;
        double elapsed;
        double delay;
        double duration;
        double travelled;
    };
    // Progress is the time past the wait over the duration: (180 - 80) / 400 = 0.25, which then
    // goes through the curve. A duration of 0 and a time that is not a number both give 1, so the
    // row stands at its target instead of at an undefined place.
    const Case cases[] = {
        {"at the start", 0, 0, 400, 0},
        {"through the wait", 40, 80, 400, 0},
        {"at the end of the wait", 80, 80, 400, 0},
        {"a quarter into the move", 180, 80, 400, curve.valueForProgress(0.25)},
        {"halfway", 280, 80, 400, 0.5},
        {"at the end", 480, 80, 400, 1},
        {"after the end", 900, 80, 400, 1},
        {"a move of no length", 0, 0, 0, 1},
        {"a broken clock", std::nan(""), 0, 400, 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(travel(curve, c.elapsed, c.delay, c.duration), c.travelled) << c.what;
    }
}

TEST(LyricDepthPolicy, SettlednessFallsToZeroAtTheSnapThresholds)
{
    const Depth rest = depth(1, false);
    struct Case {
        double dScale;
        double dTilt;
        double dLift;
        double h;
    };
    // Each offset on its own brings the result to 0, at 0.01 of scale, 0.5 of tilt or 1 of lift.
    // Half of that gives 0.5; a lift of -3 shows that the sign does not matter and that the result
    // stops at 0.
    const Case cases[] = {
        {0, 0, 0, 1},      {0.01, 0, 0, 0},  {0, 0.5, 0, 0}, {0, 0, 1, 0},
        {0, 0, 0.5, 0.5},  {0.005, 0, 0, 0.5}, {0, 0.25, 0, 0.5}, {0, 0, -3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(settledness(rest.scale + c.dScale, rest.tilt + c.dTilt, rest.lift + c.dLift, rest), c.h, 1e-9)
            << c.dScale << " " << c.dTilt << " " << c.dLift;
    }
}

TEST(LyricDepthPolicy, Resting_UntiltedRowsLandOnWholeDevicePixels)
{
    struct Case {
        Depth rest;
        QSizeF size;
        double displayScale;
    };
    // Each of these depths has a tilt of 0; the row at distance 2 has it only because motion is
    // reduced.
    const Case cases[] = {
        {depth(0, false), {287, 43}, 1},  {depth(0, false), {287, 43}, 2},   {depth(0, false), {301.5, 61}, 1.25},
        {depth(2, true), {290, 37}, 1},   {depth(std::nullopt, false), {290, 37}, 2},
    };
    for (const Case& c : cases) {
        const QMatrix4x4 m = rowTransform(c.size, c.rest.scale, c.rest.tilt, c.rest.lift, c.rest, c.displayScale);
        const QPointF corner = mapped(m, QPointF(0, 0)) * c.displayScale;
        // The matrix holds floats, hence the loose tolerance.
        EXPECT_NEAR(corner.x(), std::round(corner.x()), 1e-3) << c.size.width() << "@" << c.displayScale;
        EXPECT_NEAR(corner.y(), std::round(corner.y()), 1e-3) << c.size.height() << "@" << c.displayScale;
        // Still centred on the row up to the snap.
        const QPointF centre = mapped(m, QPointF(c.size.width() / 2, c.size.height() / 2));
        // The snap may shift the row by at most one device pixel, which is 1 / displayScale in the
        // row's own units.
        EXPECT_NEAR(centre.x(), c.size.width() / 2, 1.0 / c.displayScale);
    }
}

TEST(LyricDepthPolicy, MovingRowsAreNotSnappedAndUntouchedRowsAreTheIdentity)
{
    const Depth active = depth(0, false);
    const QSizeF size(287, 43);
    // 0.01 away in scale: no snap, the plain perspective scale about the centre.
    const double scale = active.scale + 0.01;
    const QMatrix4x4 moving = rowTransform(size, scale, 0, active.lift, active, 2);
    // The camera stands 500 from the row, so a lift of 10 enlarges it by 500 / 490. With a scale
    // of 1.045 that makes about 1.066, and the left edge lands some 9.5 outside the row.
    const double a = scale * 500 / (500 - active.lift);
    const QPointF corner = mapped(moving, QPointF(0, 0));
    EXPECT_NEAR(corner.x(), (1 - a) * size.width() / 2, 1e-3);
    EXPECT_NEAR(corner.y(), (1 - a) * size.height() / 2, 1e-3);

    EXPECT_TRUE(rowTransform(size, 1, 0, 0, depth(std::nullopt, true), 2).isIdentity());
    EXPECT_TRUE(pixelSnap(0, active, size, 2).isNull());
}

TEST(LyricDepthPolicy, TiltRecedesTheFarEdgeThroughThePerspective)
{
    const QSizeF size(300, 40);
    struct Case {
        int distance;
        bool topNarrower; // the row's top edge is the one further away
    };
    const Case cases[] = {{-2, true}, {2, false}, {-5, true}, {5, false}};
    for (const Case& c : cases) {
        const Depth d = depth(c.distance, false);
        const QMatrix4x4 m = rowTransform(size, d.scale, d.tilt, d.lift, d, 1);
        // Compares the drawn lengths of the two edges: the one further from the camera comes out
        // shorter.
        const double top = mapped(m, QPointF(300, 0)).x() - mapped(m, QPointF(0, 0)).x();
        const double bottom = mapped(m, QPointF(300, 40)).x() - mapped(m, QPointF(0, 40)).x();
        EXPECT_EQ(top < bottom, c.topNarrower) << c.distance;
        // Projective, and still nothing comes out along z.
        EXPECT_NE(m(3, 1), 0.0f) << c.distance;
        EXPECT_EQ(m(2, 0), 0.0f);
        EXPECT_EQ(m(2, 1), 0.0f);
        EXPECT_EQ(m(0, 2), 0.0f);
    }
}

TEST(LyricDepthPolicy, ARowBetweenTwoDepthsArrivesExactlyAtTheTarget)
{
    const Depth from{0.97, 7, 0, 1.3, 0.68, 0.28};
    // 0.97 + (0.1 - 0.97) * 1 is not 0.1 in doubles: an arrived row stands at its target itself.
    const Depth to{0.1, -4, 10, 0.7, 1.0, 0.15};
    struct Case {
        const char* what;
        double travel;
        bool blurMoves;
        Depth want;
    };
    // Halfway, the scale is 0.97 + (0.1 - 0.97) * 0.5 = 0.535. Parallax is the target's from the
    // start, and so is a blur that is not drawn. Overshoot is not clamped: at 1.5 the tilt is 7 -
    // 11 * 1.5 = -9.5 and the opacity 1.16.
    const Case cases[] = {
        {"at its start", 0, true, {0.97, 7, 0, 1.3, 0.68, 0.15}},
        {"halfway", 0.5, true, {0.535, 1.5, 5, 1.0, 0.84, 0.15}},
        {"halfway, the blur not drawn", 0.5, false, {0.535, 1.5, 5, 0.7, 0.84, 0.15}},
        {"past the target on the spring's overshoot", 1.5, true, {-0.335, -9.5, 15, 0.4, 1.16, 0.15}},
        {"arrived", 1, true, to},
    };
    for (const Case& c : cases) {
        expectDepth(between(from, to, c.travel, c.blurMoves), c.want, c.what);
    }
    // expectDepth() lets a difference in the last few bits pass, so equality itself is asked for
    // as well.
    EXPECT_EQ(between(from, to, 1, true), to);
}
