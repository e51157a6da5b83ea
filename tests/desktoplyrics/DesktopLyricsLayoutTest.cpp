/*
 * Checks two questions about other windows: how much of the text they cover, and whether one of
 * them fills a display. Both are tables of plain rectangles with y growing upwards, and no real
 * window is involved. Negative sizes stand for the mirrored rectangle, and NaN leads to the answer
 * of nothing covered or not filled.
 */
#include "desktoplyrics/DesktopLyricsLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace larkspin {
namespace {

using DesktopLyricsLayout::Window;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(DesktopLyricsLayout, coveredFractionCountsOnlyOrdinaryVisibleWindows)
{
    const FrameRect text{100, 200, 640, 120};
    const FrameRect leftHalf{0, 0, 420, 1000};
    const FrameRect all{0, 0, 2000, 2000};
    struct Case {
        const char* name;
        FrameRect text;
        QList<Window> windows;
        double fraction;
    };
    // Each window is given as bounds, layer and alpha. The fraction is a share of sample points,
    // so a strip from x = 100 to 105 can lie over the text and still count as 0. The left half
    // ends at 420, the middle of 100 to 740. The infinite window counts as 0 because its far edge,
    // -inf + inf, is NaN.
    const Case cases[] = {
        {"no windows", text, {}, 0},
        {"left half", text, {{leftHalf, 0, 1}}, 0.5},
        {"all of it", text, {{all, 0, 0.3}}, 1},
        {"overlapping windows count each point once", text, {{all, 0, 1}, {leftHalf, 0, 1}}, 1},
        {"a floating layer is ignored", text, {{all, 3, 1}}, 0},
        {"an invisible window is ignored", text, {{all, 0, 0}}, 0},
        {"a window beside the text", text, {{{800, 0, 100, 1000}, 0, 1}}, 0},
        {"top quarter of the rows", text, {{{0, 290, 2000, 1000}, 0, 1}}, 3.0 / 12},
        {"between sample points", text, {{{100, 200, 5, 120}, 0, 1}}, 0},
        {"a negative size covers its mirror image", text, {{{420, 1000, -420, -1000}, 0, 1}}, 0.5},
        {"zero width text", {100, 200, 0, 120}, {{all, 0, 1}}, 0},
        {"negative height text", {100, 200, 640, -120}, {{all, 0, 1}}, 0},
        {"NaN text size", {100, 200, nan, 120}, {{all, 0, 1}}, 0},
        {"NaN text origin", {nan, 200, 640, 120}, {{all, 0, 1}}, 0},
        {"NaN window bounds", text, {{{nan, nan, nan, nan}, 0, 1}}, 0},
        {"NaN alpha", text, {{all, 0, nan}}, 0},
        {"infinite window", text, {{{-inf, -inf, inf, inf}, 0, 1}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DesktopLyricsLayout::coveredFraction(c.text, c.windows), c.fraction) << c.name;
}

TEST(DesktopLyricsLayout, aWindowFillsADisplayWithinTwoPointsOfEachEdge)
{
    const FrameRect display{1440, 0, 1920, 1080};
    struct Case {
        FrameRect window;
        bool fills;
    };
    // The display spans 1440 to 3360 across and 0 to 1080 up. A window 1917 wide from 1440 ends at
    // 3357, three points short, and fails. Only falling short counts: the window that reaches past
    // every edge still fills the display.
    const Case cases[] = {
        {display, true},
        {{1442, 2, 1916, 1076}, true},
        {{1443, 0, 1917, 1080}, false},
        {{1440, 0, 1917, 1080}, false},
        {{1440, 0, 1920, 1077}, false},
        {{1440, 3, 1920, 1077}, false},
        {{0, -100, 5000, 2000}, true},
        {{1440, 1080, 1920, -1080}, true},
        {{nan, 0, 1920, 1080}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopLyricsLayout::fillsDisplay(c.window, display), c.fills)
            << c.window.x << "," << c.window.y << " " << c.window.width << "x" << c.window.height;
    }
}

} // namespace
} // namespace larkspin
