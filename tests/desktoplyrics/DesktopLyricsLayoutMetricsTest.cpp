/*
 * Pins down the geometry of the lyrics stage for given displays, positions, line counts and font
 * styles. Two helpers call DesktopLyricsLayout::metrics, one for a laptop with a menu bar and a
 * dock, the other for a screen that is visible in full; the tests compare the result with worked
 * numbers. Frames of displays and stages have y growing upwards, while positions inside a stage
 * are measured down from its top. Later tests compare whole Metrics values to decide whether a
 * stage glides or keeps its form.
 */
#include "desktoplyrics/DesktopLyricsLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspin {
namespace {

using DesktopLyricsLayout::Metrics;

constexpr FrameRect laptop{0, 0, 1512, 982};
// A menu bar of 33 points at the top and a dock of 80 at the bottom.
constexpr FrameRect laptopVisible{0, 80, 1512, 869};
// One point less than the menu bar, so on this display the menu bar sets the reserve at the top.
constexpr double laptopCamera = 32;

Metrics laptopMetrics(DesktopLyricsPosition position, DesktopLyricsCurrentLine currentLine,
                      DesktopLyricsLineCount lineCount,
                      DesktopLyricsFontStyle fontStyle = DesktopLyricsFontStyle::serif)
{
    return DesktopLyricsLayout::metrics(position, currentLine, lineCount, fontStyle, laptop, laptopVisible,
                                        laptopCamera);
}

// The visible frame equals the screen, so there is no menu bar or dock, and only safeAreaTop can
// reserve space at the top.
Metrics fullScreenMetrics(const FrameRect& screen, double safeAreaTop = 0)
{
    return DesktopLyricsLayout::metrics(DesktopLyricsPosition::centre, DesktopLyricsCurrentLine::middle,
                                        DesktopLyricsLineCount::five, DesktopLyricsFontStyle::serif, screen,
                                        screen, safeAreaTop);
}

TEST(DesktopLyricsLayoutMetrics, aLaptopDisplayGetsTheWorkedStage)
{
    const Metrics m = laptopMetrics(DesktopLyricsPosition::centre, DesktopLyricsCurrentLine::middle,
                                    DesktopLyricsLineCount::three);
    // Exact doubles. Rounded for reading, the ones with long tails are 39.8,
    // 453.2, 50.32 and 1179.36; any other order of the sums and products
    // gives other bits.
    EXPECT_EQ(m.fontSize, 46);
    EXPECT_EQ(m.scale, 1);
    EXPECT_EQ(m.tracking, 0.184);
    // Centred across the display: 116 + 1280 / 2 = 756, half of 1512. The top edge is at 229 + 553
    // = 782, which is 200 below the top of the display.
    EXPECT_EQ(m.stageFrame, (FrameRect{116, 229, 1280, 553}));
    // The same line measured from two origins. The stage starts 200 points below the display's
    // top, so the value inside the stage on the next line is 463.4 - 200 = 263.4.
    EXPECT_EQ(m.activeLineTopFromDisplayTop, 463.4);
    EXPECT_EQ(m.activeLineTop, 263.4);
    EXPECT_EQ(m.textCentreX, 640);
    EXPECT_EQ(m.maxTextWidth, 1179.3600000000001);
    EXPECT_EQ(m.scrimRect, QRectF(0, 0, 1280, 553));
    // The glow is centred on the text too: 80 + 1120 / 2 = 640.
    EXPECT_EQ(m.glowRect.x(), 80);
    EXPECT_EQ(m.glowRect.y(), 39.799999999999955);
    EXPECT_EQ(m.glowRect.width(), 1120);
    EXPECT_EQ(m.glowRect.height(), 453.19999999999993);
    // Half the text width to the left of the centre: 640 - 1179.36 / 2 = 50.32.
    EXPECT_EQ(m.textBlockRect.x(), 50.319999999999936);
    EXPECT_EQ(m.textBlockRect.y(), 263.4);
    EXPECT_EQ(m.textBlockRect.width(), 1179.3600000000001);
    EXPECT_EQ(m.textBlockRect.height(), 188.6);
    // With the current line in the middle, the lines above and below are spaced alike.
    EXPECT_EQ(m.gapToPrevious, m.gapToNext);
    EXPECT_EQ(m.position, DesktopLyricsPosition::centre);
    EXPECT_EQ(m.lineCount, DesktopLyricsLineCount::three);
}

TEST(DesktopLyricsLayoutMetrics, eachPlaceOnTheLaptopDisplay)
{
    using enum DesktopLyricsPosition;
    using enum DesktopLyricsCurrentLine;
    using enum DesktopLyricsLineCount;
    struct Case {
        DesktopLyricsPosition position;
        DesktopLyricsCurrentLine currentLine;
        DesktopLyricsLineCount lineCount;
        FrameRect stageFrame;
        double activeLineTop;
    };
    // Every lower stage stands on the dock at y = 80. Every upper stage has its top edge at 949,
    // just under the menu bar, for instance 396 + 553 or 241 + 708. A different line count
    // therefore moves the free edge and leaves the resting one alone.
    const Case cases[] = {
        {centre, middle, five, {116, 169, 1280, 673}, 323.4},
        {centre, top, three, {116, 189, 1280, 539}, 189.52740000000006},
        {centre, top, five, {116, 80, 1280, 708}, 249.52740000000006},
        {lower, middle, three, {116, 80, 1280, 553}, 350.7694},
        {lower, middle, five, {116, 80, 1280, 673}, 410.96939999999995},
        {lower, top, three, {116, 80, 1280, 539}, 276.96939999999995},
        {lower, top, five, {116, 80, 1280, 708}, 326.36940000000004},
        {upper, middle, three, {116, 396, 1280, 553}, 190.5514},
        {upper, middle, five, {116, 276, 1280, 673}, 250.3514},
        {upper, top, three, {116, 410, 1280, 539}, 116.9514},
        {upper, top, five, {116, 241, 1280, 708}, 116.9514},
    };
    for (const Case& c : cases) {
        const Metrics m = laptopMetrics(c.position, c.currentLine, c.lineCount);
        const auto name = testing::Message() << int(c.position) << "/" << int(c.currentLine) << "/"
                                             << int(c.lineCount);
        EXPECT_EQ(m.stageFrame, c.stageFrame) << name;
        EXPECT_EQ(m.activeLineTop, c.activeLineTop) << name;
        // With the current line on top there is no line before it, so that gap must be exactly
        // zero.
        EXPECT_EQ(m.gapToPrevious, c.currentLine == top ? 0 : m.gapToNext) << name;
        // The text block never leaves the stage.
        EXPECT_GE(m.textBlockRect.top(), 0) << name;
        EXPECT_LE(m.textBlockRect.bottom(), m.stageFrame.height) << name;
    }
}

TEST(DesktopLyricsLayoutMetrics, anUpperStageClipsTheGlowAtItsTop)
{
    const Metrics m = laptopMetrics(DesktopLyricsPosition::upper, DesktopLyricsCurrentLine::middle,
                                    DesktopLyricsLineCount::three);
    // Unclipped the glow would start 33 points above the stage.
    EXPECT_EQ(m.glowRect.y(), 0);
    // Clipping cuts the top off and leaves the bottom edge where it was. The glow starts 223.6
    // above the active line and is 453.2 high, so it ends at about 420.15. The tolerance is there
    // because this sum is done in another order than in the layout.
    EXPECT_NEAR(m.glowRect.bottom(), 190.5514 - 223.6 + 453.2, 1e-9);
    EXPECT_EQ(m.glowRect.x(), 80);
    EXPECT_EQ(m.glowRect.width(), 1120);
}

TEST(DesktopLyricsLayoutMetrics, theFontFollowsTheDisplayHeightWithinItsLimits)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double height;
        double fontSize;
    };
    // The size is the height times 46 / 982, held between 28 and 84. A height of 400 would give
    // about 18.7 and is raised to 28, and 2000 would give about 93.7 and is lowered to 84. A
    // height of zero or NaN falls back to the lower limit.
    const Case cases[] = {{982, 46}, {400, 28}, {2000, 84}, {1080, 1080 * 46.0 / 982}, {0, 28}, {nan, 28}};
    for (const Case& c : cases) {
        const Metrics m = fullScreenMetrics({0, 0, 1512, c.height});
        EXPECT_EQ(m.fontSize, c.fontSize) << c.height;
        // Scale is relative to a font size of 46, so it is 1 on a display 982 points high.
        EXPECT_EQ(m.scale, c.fontSize / 46) << c.height;
        EXPECT_EQ(m.lineHeight, 1.2 * c.fontSize) << c.height;
    }
    const Metrics sans = DesktopLyricsLayout::metrics(
        DesktopLyricsPosition::centre, DesktopLyricsCurrentLine::middle, DesktopLyricsLineCount::five,
        DesktopLyricsFontStyle::sans, {0, 0, 1512, 2000}, {0, 0, 1512, 2000}, 0);
    // Sans text is drawn tighter, with tracking of -1.512 at this size, whereas the serif style on
    // the laptop has a small positive value.
    EXPECT_EQ(sans.tracking, 84 * -0.018);
}

TEST(DesktopLyricsLayoutMetrics, theTopReserveIsTheMenuBarOrTheCameraHousingWhicheverIsTaller)
{
    // An upper stage rests on the reserve, so its top edge shows it.
    struct Case {
        const char* name;
        FrameRect visible;
        double safeAreaTop;
        double reserve;
    };
    // The menu bar is the distance from the top of the visible frame to the top of the screen, 982
    // - 958 = 24 in the first case. A visible frame that reaches 1000 would give -18, which counts
    // as zero. A negative or NaN inset counts as zero as well.
    const Case cases[] = {
        {"menu bar only", {0, 0, 1512, 958}, 0, 24},
        {"a taller camera housing wins", {0, 0, 1512, 958}, 38, 38},
        {"a taller menu bar wins", {0, 0, 1512, 942}, 32, 40},
        {"a visible frame above the screen is no menu bar", {0, 0, 1512, 1000}, 0, 0},
        {"but the camera housing still counts", {0, 0, 1512, 1000}, 32, 32},
        {"a negative inset is none", {0, 0, 1512, 982}, -5, 0},
        {"an unknown inset is none", {0, 0, 1512, 982}, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        const Metrics m = DesktopLyricsLayout::metrics(DesktopLyricsPosition::upper, DesktopLyricsCurrentLine::middle,
                                                       DesktopLyricsLineCount::three, DesktopLyricsFontStyle::serif,
                                                       laptop, c.visible, c.safeAreaTop);
        // y grows upwards, so the difference of the two top edges is the space left free above the
        // stage.
        EXPECT_EQ(laptop.maxY() - m.stageFrame.maxY(), c.reserve) << c.name;
    }
}

TEST(DesktopLyricsLayoutMetrics, aStageStaysOnItsOwnDisplayBesideADock)
{
    // A display left of the primary one, with a dock of 70 points on its left
    // and a menu bar of 25.
    const FrameRect screen{-1280, 0, 1280, 800};
    const Metrics m = DesktopLyricsLayout::metrics(DesktopLyricsPosition::centre, DesktopLyricsCurrentLine::middle,
                                                   DesktopLyricsLineCount::five, DesktopLyricsFontStyle::serif, screen,
                                                   {-1210, 0, 1210, 775}, 0);
    // The stage is centred on the whole display and not on the part beside the dock: -1182 + 1084
    // / 2 = -640, the middle of -1280 to 0. It is narrower than on the laptop and starts 28 points
    // to the right of the dock.
    EXPECT_EQ(m.stageFrame, (FrameRect{-1182, 138, 1084, 548}));
    EXPECT_EQ(m.maxTextWidth, 998.4000000000001);
    EXPECT_EQ(m.textCentreX, 542);
    EXPECT_GE(m.stageFrame.minX(), -1210);
    EXPECT_LE(m.stageFrame.maxY(), 775);
}

TEST(DesktopLyricsLayoutMetrics, aScreenOfNothingGetsAnEmptyButFiniteStage)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The sizes are zero, NaN, negative and infinite. The helper passes each one as the visible
    // frame as well, and the inset is NaN, so no input offers a usable number to fall back on.
    const FrameRect screens[] = {{0, 0, 0, 0}, {nan, nan, nan, nan}, {0, 0, -1512, -982}, {inf, 0, inf, 982}};
    for (const FrameRect& screen : screens) {
        const Metrics m = fullScreenMetrics(screen, nan);
        const auto name = testing::Message() << screen.x << "," << screen.y << " " << screen.width << "x"
                                             << screen.height;
        // Each value is tested by itself because one NaN or infinity in a frame would carry on
        // into whatever is placed by it.
        const double values[] = {m.stageFrame.x, m.stageFrame.y, m.stageFrame.width, m.stageFrame.height,
                                 m.scale, m.fontSize, m.activeLineTopFromDisplayTop, m.activeLineTop,
                                 m.textCentreX, m.maxTextWidth, m.glowRect.x(), m.glowRect.y(),
                                 m.glowRect.width(), m.glowRect.height(), m.textBlockRect.x(),
                                 m.textBlockRect.y(), m.textBlockRect.width(), m.textBlockRect.height()};
        for (const double value : values)
            EXPECT_TRUE(std::isfinite(value)) << name;
        EXPECT_GE(m.stageFrame.width, 0) << name;
        EXPECT_GE(m.stageFrame.height, 0) << name;
        EXPECT_GE(m.glowRect.height(), 0) << name;
    }
}

TEST(DesktopLyricsLayoutMetrics, extentAndReachOfEachShape)
{
    using enum DesktopLyricsCurrentLine;
    using enum DesktopLyricsLineCount;
    struct Case {
        DesktopLyricsStackShape shape;
        double extentBelow;
        DesktopLyricsLayout::Reach reach;
    };
    // Font size 46: line height 55.2, gaps 73.6 and 59.8, margin 12.
    const Case cases[] = {
        {{middle, three}, 128.8, {128.704, 229.168}},
        {{middle, five}, 188.6, {227.048, 321.992}},
        {{top, three}, 188.6, {12, 321.992}},
        {{top, five}, 308.2, {12, 505.528}},
    };
    for (const Case& c : cases) {
        const auto name = testing::Message() << int(c.shape.currentLine) << "/" << int(c.shape.lineCount);
        // Compared with a few units of rounding allowed, unlike the exact doubles of the stage
        // tests, since the expected values are written as short decimals.
        EXPECT_DOUBLE_EQ(DesktopLyricsLayout::extentBelow(c.shape, 46), c.extentBelow) << name;
        const DesktopLyricsLayout::Reach reach = DesktopLyricsLayout::wrappedReach(c.shape, 46);
        EXPECT_DOUBLE_EQ(reach.above, c.reach.above) << name;
        EXPECT_DOUBLE_EQ(reach.below, c.reach.below) << name;
    }
}

TEST(DesktopLyricsLayoutMetrics, onlyAChangeOfPositionThatMovesTheStageGlides)
{
    using enum DesktopLyricsPosition;
    using enum DesktopLyricsCurrentLine;
    using enum DesktopLyricsLineCount;
    const Metrics centreStage = laptopMetrics(centre, middle, three);
    const Metrics upperStage = laptopMetrics(upper, middle, three);
    const Metrics sansStage = laptopMetrics(centre, middle, three, DesktopLyricsFontStyle::sans);
    const Metrics biggerDisplay = DesktopLyricsLayout::metrics(upper, middle, three, DesktopLyricsFontStyle::serif,
                                                               {0, 0, 1728, 1117}, {0, 0, 1728, 1080}, 0);
    // Differs from centreStage in both position and line count. The height goes from 553 to 673,
    // which rules out a glide even though the position has changed.
    const Metrics fiveLines = laptopMetrics(upper, middle, five);
    Metrics samePlace = upperStage;
    // Forces a change of position without a change of frame, so the test shows that the position
    // alone isn't enough.
    samePlace.stageFrame = centreStage.stageFrame;
    struct Case {
        const char* name;
        // References to the locals above, which outlive the table.
        const Metrics& from;
        const Metrics& to;
        bool glides;
    };
    const Case cases[] = {
        {"centre to upper on one display", centreStage, upperStage, true},
        {"and back", upperStage, centreStage, true},
        {"only the font style changed", centreStage, sansStage, false},
        {"the display changed size", centreStage, biggerDisplay, false},
        {"the position changed but the stage stayed", centreStage, samePlace, false},
        {"another line count changes the stage's height", centreStage, fiveLines, false},
        {"nothing changed", centreStage, centreStage, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopLyricsLayout::glides(c.from, c.to), c.glides) << c.name;
}

TEST(DesktopLyricsLayoutMetrics, aStageKeepsItsFormWhereverItStands)
{
    const Metrics base = DesktopLyricsLayout::metrics(DesktopLyricsPosition::centre, DesktopLyricsCurrentLine::middle,
                                                      DesktopLyricsLineCount::five, DesktopLyricsFontStyle::serif,
                                                      FrameRect{0, 0, 1440, 900}, FrameRect{0, 0, 1440, 876}, 0);
    Metrics moved = base;
    moved.position = DesktopLyricsPosition::upper;
    moved.stageFrame.x += 40;
    // Down by 120, since y grows upwards, which is why the distance from the display's top grows
    // by the same amount on the next line. activeLineTop stays as it was, because the line hasn't
    // moved within its stage.
    moved.stageFrame.y -= 120;
    moved.activeLineTopFromDisplayTop += 120;
    EXPECT_TRUE(DesktopLyricsLayout::sameForm(base, moved));
    Metrics larger = moved;
    // Made from the moved stage, but compared with base. The move has just been shown not to
    // matter, so the font size alone must make the forms differ.
    larger.fontSize += 2;
    EXPECT_FALSE(DesktopLyricsLayout::sameForm(base, larger));
    Metrics wider = base;
    // The origin of the frame may change freely, but its size is part of the form; one point of
    // width is enough.
    wider.stageFrame.width += 1;
    EXPECT_FALSE(DesktopLyricsLayout::sameForm(base, wider));
}

} // namespace
} // namespace larkspin
