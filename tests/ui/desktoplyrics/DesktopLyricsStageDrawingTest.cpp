/*
 * Checks the values that the stage's drawing helpers hand back: how a word's gradient splits into
 * a solid band and a feather, how gradients and tinted shapes come out as images, when the next
 * frame is due, and when a perspective matrix can be written without its depth. The band, frame
 * and matrix tests each run a table of named cases through one loop and print the name on failure.
 * Small builders make the gradients, colours, animations and matrices, so a case states little
 * more than what sets it apart. The tests share no state, and the frame tests pass in a fixed time
 * of 1.0, so the expected delays can be worked out by hand.
 */
#include "ui/desktoplyrics/DesktopLyricsStageDrawing.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

namespace Drawing = DesktopLyricsStageDrawing;

// The axis runs in unit coordinates from the middle of the left edge to the middle of the right
// one, so a location is directly a fraction of the rectangle's width.
LayerGradient horizontal(QList<double> locations)
{
    return LayerGradient{LayerGradient::Kind::axial, std::move(locations), {0, 0.5}, {1, 0.5}};
}

// Four stops: solid up to the second location, fading to the third, clear from there on. The clear
// stops keep the red, green and blue of the given colour, so only alpha changes across the
// feather.
QList<QColor> fillColours(QColor c)
{
    QColor clear = c;
    clear.setAlpha(0);
    return {c, c, clear, clear};
}

// A band's edge is the rectangle's left plus location times width. In the first case the solid
// part spans 212 × 100/212 = 100 from -30 to 70, and the feather runs on to 112/212, which is 82,
// so it is 12 wide.
TEST(DesktopLyricsStageDrawingTest, AWordFillIsASolidBandAndAFeatherFromTheGradientsLeftEdge)
{
    const QColor c(250, 200, 40);
    struct Case {
        const char* name;
        QRectF rect;
        LayerGradient gradient;
        QList<QColor> colours;
        // Whether bands are expected at all; where this is false the two rectangles below are left
        // empty and are not compared.
        bool fill;
        QRectF solid;
        QRectF feather;
    };
    // With the axis over the middle half, locations count along x 50 to 150 of the 200: 0.5 lands
    // at 100 and 0.75 at 125. The solid band still starts at the rectangle's edge, 0, because the
    // first colour also covers what lies before the axis. The refused cases each break one
    // condition: direction, kind, clear end, equal solid colours, four stops, or ordered and
    // finite locations.
    const Case cases[] = {
        {"a piece 100 wide with a feather of 12, slid 30 left",
         {-30, 0, 212, 40}, horizontal({0, 100.0 / 212, 112.0 / 212, 1}), fillColours(c), true,
         {-30, 0, 100, 40}, {70, 0, 12, 40}},
        {"a cell without width: all feather", {5, 2, 10, 40}, horizontal({0, 0, 1, 1}), fillColours(c), true,
         {5, 2, 0, 40}, {5, 2, 10, 40}},
        {"no feather", {0, 0, 200, 40}, horizontal({0, 0.5, 0.5, 1}), fillColours(c), true, {0, 0, 100, 40},
         {100, 0, 0, 40}},
        {"an axis over the middle half", {0, 0, 200, 40},
         LayerGradient{LayerGradient::Kind::axial, {0, 0.5, 0.75, 1}, {0.25, 0.5}, {0.75, 0.5}}, fillColours(c), true,
         {0, 0, 100, 40}, {100, 0, 25, 40}},
        {"a vertical gradient", {0, 0, 200, 40},
         LayerGradient{LayerGradient::Kind::axial, {0, 0.5, 0.6, 1}, {0.5, 0}, {0.5, 1}}, fillColours(c), false, {}, {}},
        {"a radial gradient", {0, 0, 200, 40},
         LayerGradient{LayerGradient::Kind::radial, {0, 0.5, 0.6, 1}, {0.5, 0.5}, {1, 1}}, fillColours(c), false, {}, {}},
        {"its clear end not clear", {0, 0, 200, 40}, horizontal({0, 0.5, 0.6, 1}), {c, c, c, c}, false, {}, {}},
        {"two solid colours that differ", {0, 0, 200, 40}, horizontal({0, 0.5, 0.6, 1}),
         {c, Qt::red, Qt::transparent, Qt::transparent}, false, {}, {}},
        {"three colours", {0, 0, 200, 40}, horizontal({0, 0.5, 1}), {c, c, Qt::transparent}, false, {}, {}},
        {"falling locations", {0, 0, 200, 40}, horizontal({0, 0.6, 0.5, 1}), fillColours(c), false, {}, {}},
        {"a location that is not a number", {0, 0, 200, 40},
         horizontal({0, std::numeric_limits<double>::quiet_NaN(), 0.5, 1}), fillColours(c), false, {}, {}},
    };
    for (const Case& k : cases) {
        const std::optional<Drawing::FillBands> bands = Drawing::fillBands(k.rect, k.gradient, k.colours);
        // Must hold before the bands are read below; a mismatch ends the whole test, not just this
        // case.
        ASSERT_EQ(bands.has_value(), k.fill) << k.name;
        if (!bands)
            continue;
        EXPECT_EQ(bands->colour, c) << k.name;
        // QRectF compares approximately, which absorbs the rounding of products such as 212 ×
        // (100.0 / 212).
        EXPECT_EQ(bands->solid, k.solid) << k.name;
        EXPECT_EQ(bands->feather, k.feather) << k.name;
    }
}

// The end point lies 0.5 from the centre on both axes, so in a 128 pixel image each radius is 64
// pixels. The probes follow from that: 0.42 × 64 is about 27 and 0.72 × 64 about 46.
TEST(DesktopLyricsStageDrawingTest, ARadialWashFillsTheEllipseOfItsBoundsAndIsUprightInItsImage)
{
    // The scrim's geometry: from the centre to the corner's unit point.
    const LayerGradient scrim{LayerGradient::Kind::radial, {0, 0.42, 0.72, 1}, {0.5, 0.5}, {1, 1}};
    const QList<QColor> colours = {QColor(0, 0, 0, 200), QColor(0, 0, 0, 170), QColor(0, 0, 0, 76), QColor(0, 0, 0, 0)};
    const QImage image = Drawing::gradientImage(scrim, colours, 128);
    // The probes read pixels as far out as 127, so a wrong size has to stop the test here.
    ASSERT_EQ(image.size(), QSize(128, 128));
    struct Probe {
        QPoint pixel;
        int alpha;
    };
    const Probe probes[] = {
        {{64, 64}, 200},            // the centre
        {{64 + 27, 64}, 170},       // 0.42 of the way to the side
        {{64, 64 - 46}, 76},        // 0.72 of the way to the top
        {{127, 64}, 0},             // the side
        {{0, 0}, 0},                // a corner, past the ellipse
    };
    // The tolerance allows for sampling at pixel centres: between the stops at 0.42 and 0.72 alpha
    // drops by 94 over some 19 pixels, about 5 a pixel.
    for (const Probe& p : probes)
        EXPECT_NEAR(qAlpha(image.pixel(p.pixel)), p.alpha, 8) << p.pixel.x() << "," << p.pixel.y();

    // A horizontal axial gradient runs left to right; a vertical one from
    // the bottom (unit y 0) to the top, so row 0 holds its end colour.
    const QImage across = Drawing::gradientImage(horizontal({0, 1}), {Qt::red, Qt::blue}, 64);
    // Pixels 1 and 62 sit about 2% in from either end of the 64, where the end colour has only
    // dropped to about 249, hence a bound of 240 and not 255.
    EXPECT_GT(qRed(across.pixel(1, 32)), 240);
    EXPECT_GT(qBlue(across.pixel(62, 32)), 240);
    const QImage up = Drawing::gradientImage(LayerGradient{LayerGradient::Kind::axial, {0, 1}, {0.5, 0}, {0.5, 1}},
                                             {Qt::red, Qt::blue}, 64);
    EXPECT_GT(qBlue(up.pixel(32, 1)), 240) << "the top row";
    EXPECT_GT(qRed(up.pixel(32, 62)), 240) << "the bottom row";

    // Nothing to paint, or a gradient without reach: no crash, one colour.
    EXPECT_EQ(qAlpha(Drawing::gradientImage(scrim, {}, 16).pixel(8, 8)), 0);
    // Start and end coincide, so the radius is zero and each pixel counts as past the end, which
    // gives it the last colour.
    const LayerGradient point{LayerGradient::Kind::radial, {0, 1}, {0.5, 0.5}, {0.5, 0.5}};
    EXPECT_EQ(QColor::fromRgba(Drawing::gradientImage(point, {Qt::red, Qt::green}, 16).pixel(8, 8)), QColor(Qt::green));
}

// The mask gives only its alpha and the tint gives the colour, whatever colour the mask had.
TEST(DesktopLyricsStageDrawingTest, TintsAndDotsKeepTheShapeInOneColour)
{
    QImage mask(4, 1, QImage::Format_ARGB32_Premultiplied);
    mask.setPixel(0, 0, qRgba(0, 0, 0, 0));
    mask.setPixel(1, 0, qRgba(10, 20, 30, 255));
    // setPixel stores the value as it is in a premultiplied image, so a half transparent colour
    // has to be premultiplied first.
    mask.setPixel(2, 0, qPremultiply(qRgba(200, 0, 0, 128)));
    mask.setPixel(3, 0, qRgba(255, 255, 255, 255));
    const QImage tinted = Drawing::tinted(mask, QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);
    EXPECT_EQ(tinted.pixel(1, 0), qRgba(0, 255, 0, 255)) << "the mask's own colour is gone";
    EXPECT_NEAR(qAlpha(tinted.pixel(2, 0)), 128, 1);
    // pixel() also returns the stored value, so full green at alpha 128 reads as 128, not 255.
    EXPECT_NEAR(qGreen(tinted.pixel(2, 0)), 128, 1) << "premultiplied";
    EXPECT_TRUE(Drawing::tinted(QImage(), Qt::red).isNull());

    // A radius of half the side makes a circle: the centre of a corner pixel is about 13.4 from
    // the middle, well outside the radius of 10.
    const QImage dot = Drawing::roundedRectangle({20, 20}, 10, Qt::red);
    EXPECT_EQ(qAlpha(dot.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(dot.pixel(19, 19)), 0);
    EXPECT_EQ(dot.pixel(10, 10), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(Drawing::roundedRectangle({20, 10}, 50, Qt::red).pixel(10, 5)), 255)
        << "a radius past half the side is a capsule";
}

// The arguments put the preferred rate before the maximum, while frameRate takes minimum, maximum,
// preferred. The minimum is fixed at 10; a test that needs another sets it afterwards.
Animation run(double begin, double duration, float preferred, float maximum = 60)
{
    Animation a = Animation::basic(LayerProperty::opacity, 0, 1);
    a.begin = begin;
    a.duration = duration;
    a.frameRate = {10, maximum, preferred};
    return a;
}

// Each case is asked at time 1.0. An animation that is changing asks for one frame interval, one
// that has yet to begin for the time until it does, and one holding its value for the time until
// the hold ends; the shortest applies.
TEST(DesktopLyricsStageDrawingTest, TheNextFrameIsDueAtTheHighestRateOfTheRunningAnimationsElseAtTheFirstBegin)
{
    struct Case {
        const char* name;
        std::vector<Animation> onRoot;
        std::vector<Animation> onChild;
        std::vector<Animation> onMask;
        // Empty when nothing is running or waiting, so no further frame is due.
        std::optional<double> delay;
    };
    // Runs from 0.9 to 1.1, so it is under way at time 1.0.
    Animation fade = Animation::fade();
    fade.begin = 0.9;
    fade.duration = 0.2;
    fade.frameRate = {10, 30, 30};
    Animation broken = run(std::numeric_limits<double>::quiet_NaN(), 1, 60);
    // The expiry: shown for 9 s, then faded over the last second.
    const auto expiry = [](double begin) {
        // The first two key values are equal, so nothing changes until 0.9 of the 10 s. Begun at 0
        // it has 8 s of hold left at time 1.0; begun at -8.5 it is 9.5 s in, already fading, and
        // needs frames at 30.
        Animation a = Animation::keyframes(LayerProperty::opacity, {1, 1, 0}, {0, 0.9, 1});
        a.begin = begin;
        a.duration = 10;
        a.frameRate = {10, 30, 30};
        return a;
    };
    // From and to are equal, so no frame in between would differ; only its end at 2 matters, 1.0
    // away.
    Animation timer = run(0, 2, 30);
    timer.to = timer.from;
    // The absurd wish shows that the preferred rate is held to 120 and not to its range's maximum,
    // which is 60 there.
    const Case cases[] = {
        {"a still tree", {}, {}, {}, std::nullopt},
        {"one at 30", {run(0, 2, 30)}, {}, {}, 1.0 / 30},
        {"the highest rate below", {run(0, 2, 30)}, {run(0.5, 1, 60)}, {}, 1.0 / 60},
        {"an animation on a mask counts", {}, {}, {run(0, 2, 24)}, 1.0 / 24},
        {"a fade transition runs too", {fade}, {}, {}, 1.0 / 30},
        {"no preferred rate: the most it takes", {run(0, 2, 0, 20)}, {}, {}, 1.0 / 20},
        {"an absurd wish is held to 120", {run(0, 2, 1e6)}, {}, {}, 1.0 / 120},
        {"ended ones wait for nothing", {run(0, 0.5, 60)}, {}, {}, std::nullopt},
        {"waiting ones: the first begin", {run(3, 1, 60)}, {run(1.5, 1, 30)}, {}, 0.5},
        {"running ones win over waiting ones", {run(3, 1, 60)}, {run(0, 2, 30)}, {}, 1.0 / 30},
        {"a void animation asks nothing", {broken}, {}, {}, std::nullopt},
        {"a hold asks for its end", {expiry(0)}, {}, {}, 8.0},
        {"a hold's fade runs", {expiry(-8.5)}, {}, {}, 1.0 / 30},
        {"a value held to itself: its end", {timer}, {}, {}, 1.0},
        {"a hold beside a running one", {expiry(0)}, {run(0, 2, 24)}, {}, 1.0 / 24},
    };
    for (const Case& c : cases) {
        LayerPtr root = LayerNode::create();
        LayerPtr child = LayerNode::create();
        // The mask hangs on the child, not the root, so its case passes only if the search goes
        // through sublayers and their masks.
        child->mask = LayerNode::create();
        root->addChild(child);
        // The counter runs on across the three layers, so no two animations of a case share a key.
        int key = 0;
        for (const Animation& a : c.onRoot)
            root->addAnimation(QString::number(key++), a);
        for (const Animation& a : c.onChild)
            child->addAnimation(QString::number(key++), a);
        for (const Animation& a : c.onMask)
            child->mask->addAnimation(QString::number(key++), a);
        const std::optional<double> delay = Drawing::nextFrameDelay(*root, 1.0, Drawing::FramePace::preferred);
        // Both sides agreeing here is what makes reading the expected delay safe below.
        ASSERT_EQ(delay.has_value(), c.delay.has_value()) << c.name;
        if (delay)
            EXPECT_NEAR(*delay, *c.delay, 1e-9) << c.name;
    }
}

// Where the software renderer draws, no animation is drawn faster than 30
// frames a second unless its range asks for at least more; slower ones and
// waits are as they were.
TEST(DesktopLyricsStageDrawingTest, TheSoftwarePaceHoldsFastAnimationsToThirtyWithinTheirRange)
{
    const auto ranged = [](float minimum, float maximum, float preferred) {
        Animation a = run(0, 2, preferred, maximum);
        a.frameRate.minimum = minimum;
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Animation> animations;
        double preferred;
        double software;
    };
    // The software rate is the smaller of the wanted rate and the larger of 30 and the range's
    // minimum: a minimum of 40 lifts 30 to 40, while a wish of 24 stays at 24. Each animation is
    // held before the fastest is picked.
    const Case cases[] = {
        {"a line change at 30 to 60", {ranged(30, 60, 60)}, 1.0 / 60, 1.0 / 30},
        {"the standard 10 to 30", {ranged(10, 30, 30)}, 1.0 / 30, 1.0 / 30},
        {"a sweep capped at 24", {ranged(24, 24, 24)}, 1.0 / 24, 1.0 / 24},
        {"a range that asks for at least 40", {ranged(40, 60, 60)}, 1.0 / 60, 1.0 / 40},
        {"up to 120", {ranged(30, 120, 120)}, 1.0 / 120, 1.0 / 30},
        {"no preferred rate: the most it takes", {ranged(10, 20, 0)}, 1.0 / 20, 1.0 / 20},
        {"the fastest of two, each held", {ranged(15, 30, 30), ranged(30, 60, 60)}, 1.0 / 60, 1.0 / 30},
        {"a waiting one: its begin", {run(1.25, 1, 60)}, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        LayerPtr root = LayerNode::create();
        int key = 0;
        for (const Animation& a : c.animations)
            root->addAnimation(QString::number(key++), a);
        // No delay at all becomes -1, which matches no expected value and so fails the case.
        EXPECT_NEAR(Drawing::nextFrameDelay(*root, 1.0, Drawing::FramePace::preferred).value_or(-1), c.preferred, 1e-9)
            << c.name;
        EXPECT_NEAR(Drawing::nextFrameDelay(*root, 1.0, Drawing::FramePace::software).value_or(-1), c.software, 1e-9)
            << c.name;
    }
}

// A place whose w row is only a scale is written with w 1, the same picture;
// one that really tilts, or has no usable w, is left as it is.
TEST(DesktopLyricsStageDrawingTest, APlaceLosesItsDepthOnlyWhereItDrawsTheSameWithout)
{
    // Writes the bottom row by hand, so x and y are the tilt and w the plain scale. The third row
    // is cleared, which flattens the result's z and leaves x and y alone. With w 0.95, x 200 maps
    // to (0.8 × 200 + 30) / 0.95 = 200.
    auto perspective = [](float x, float y, float w) {
        QMatrix4x4 m;
        m.translate(30, 20);
        m.scale(0.8f);
        m(3, 0) = x;
        m(3, 1) = y;
        m(3, 3) = w;
        m.setRow(2, QVector4D(0, 0, 0, 0));
        return m;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        QMatrix4x4 place;
        bool flattened;
    };
    const Case cases[] = {
        {"lifted toward the eye", perspective(0, 0, 0.95f), true},
        {"pushed back", perspective(0, 0, 1.06f), true},
        {"already without depth", perspective(0, 0, 1), false},
        {"tilted about x", perspective(0, 0.0002f, 0.95f), false},
        {"turned about y", perspective(0.0002f, 0, 0.95f), false},
        {"at the eye", perspective(0, 0, 0), false},
        {"w not a number", perspective(0, 0, nan), false},
    };
    for (const Case& k : cases) {
        const QMatrix4x4 out = Drawing::withoutIdleDepth(k.place);
        if (!k.flattened) {
            // NaN never equals itself, so the matrix whose w is not a number would fail a plain
            // comparison even when returned untouched.
            EXPECT_TRUE(out == k.place || (std::isnan(out(3, 3)) && std::isnan(k.place(3, 3)))) << k.name;
            continue;
        }
        // Any type but TxProject means that QTransform finds no perspective left in the matrix.
        EXPECT_NE(out.toTransform().type(), QTransform::TxProject) << k.name;
        // The three points are not on one line, so two affine maps that agree on them agree
        // everywhere.
        for (const QPointF p : {QPointF(0, 0), QPointF(200, 40), QPointF(-50, 300)}) {
            EXPECT_NEAR(out.map(p).x(), k.place.map(p).x(), 1e-3) << k.name;
            EXPECT_NEAR(out.map(p).y(), k.place.map(p).y(), 1e-3) << k.name;
        }
    }
}

} // namespace
} // namespace larkspin
