/*
 * Checks the decisions behind the desktop stage windows, as plain functions over rectangles, times
 * and window manager hints. One group covers movement: whether a window jumps or glides to a new
 * frame, and where a glide stands at a given time. The other covers stacking: layering() picks a
 * place below or above the other windows, and that choice decides the log line, the level name and
 * whether an ordered-out stage stays mapped. shape() cuts covered rectangles out of a window.
 */
#include "ui/desktoplyrics/DesktopStageWindowPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

namespace WindowPolicy = DesktopStageWindowPolicy;

TEST(DesktopStageWindowPolicy, AWindowGlidesOnlyWhenAskedAndOnlyItsPositionChanges)
{
    const FrameRect at{100, 200, 1280, 553};
    struct Case {
        FrameRect target;
        bool glide;
        WindowPolicy::Move move;
    };
    // An unchanged frame needs no move even when a glide is asked for. Any change of size makes it
    // a jump: one point more height, 553 to 554, is enough although the position stays the same.
    const Case cases[] = {
        {at, true, WindowPolicy::Move::none},
        {at, false, WindowPolicy::Move::none},
        {{100, 300, 1280, 553}, true, WindowPolicy::Move::glide},
        {{100, 300, 1280, 553}, false, WindowPolicy::Move::jump},
        {{100, 200, 1280, 554}, true, WindowPolicy::Move::jump},
        {{0, 0, 1000, 553}, true, WindowPolicy::Move::jump},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPolicy::move(at, c.target, c.glide), c.move) << c.target.y << " " << c.target.height << " " << c.glide;
    }
}

TEST(DesktopStageWindowPolicy, AGlideStartsFastSettlesGentlyAndEndsOnTime)
{
    const FrameRect from{0, 0, 100, 50};
    const FrameRect to{0, 1000, 100, 50};
    // Times outside the glide are held to its ends: a negative one gives the start frame and one
    // past glideSeconds the exact target.
    EXPECT_EQ(WindowPolicy::glideFrame(from, to, 0), from);
    EXPECT_EQ(WindowPolicy::glideFrame(from, to, -1), from);
    EXPECT_EQ(WindowPolicy::glideFrame(from, to, WindowPolicy::glideSeconds), to);
    EXPECT_EQ(WindowPolicy::glideFrame(from, to, 10), to);
    // The curve through (0.2, 0.9): most of the way within the first fifth.
    const double early = WindowPolicy::glideFrame(from, to, 0.2 * WindowPolicy::glideSeconds).y;
    // The bounds are loose on purpose of the curve's shape: after a fifth of the time, between 600
    // and 950 of the 1000 points are covered.
    EXPECT_GT(early, 600);
    EXPECT_LT(early, 950);
    double last = 0;
    // Sampled every hundredth of a second, the window must not move back or overshoot its target.
    for (double s = 0.01; s < WindowPolicy::glideSeconds; s += 0.01) {
        const FrameRect f = WindowPolicy::glideFrame(from, to, s);
        EXPECT_GE(f.y, last) << s;
        EXPECT_LE(f.y, 1000) << s;
        EXPECT_EQ(f.width, 100);
        last = f.y;
    }
}

TEST(DesktopStageWindowPolicy, TheShapeIsTheWindowWithoutTheCoveredRectanglesInItsOwnCoordinates)
{
    const QRect window(100, 50, 400, 300);
    struct Case {
        const char* what;
        QList<QRect> covered;
        QRegion shape;
    };
    // Covered rectangles come in screen coordinates and are shifted by the window's origin (100,
    // 50). The hole at (200, 150) is cut at (100, 100), and the one starting at x 300 leaves the
    // first 200 columns.
    const Case cases[] = {
        {"nothing covered", {}, QRegion(0, 0, 400, 300)},
        {"the right half", {QRect(300, 0, 1000, 1000)}, QRegion(0, 0, 200, 300)},
        {"a hole", {QRect(200, 150, 100, 100)}, QRegion(0, 0, 400, 300) - QRegion(100, 100, 100, 100)},
        {"elsewhere", {QRect(600, 600, 50, 50)}, QRegion(0, 0, 400, 300)},
        {"everything", {QRect(0, 0, 2000, 2000)}, QRegion()},
        {"two windows",
         {QRect(100, 50, 100, 300), QRect(400, 50, 100, 300)},
         QRegion(100, 0, 200, 300)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPolicy::shape(window, c.covered), c.shape) << c.what;
    }
}

TEST(DesktopStageWindowPolicy, StagesLieBelowTheWindowsOnlyWhereARunningWindowManagerKeepsWindowsThere)
{
    using Advertised = X11WindowManagerHints::Advertised;
    const QSet<QByteArray> below{"_NET_WM_STATE", "_NET_WM_STATE_BELOW"};
    struct Case {
        const char* name;
        Advertised windowManager;
        WindowPolicy::Layering layering;
        const char* line;
    };
    // Staying below takes a running window manager and both property names. A list that outlived
    // its window manager does not count, since nobody is left to act on it. Cases with a null line
    // check the layering only.
    const Case cases[] = {
        {"a window manager that keeps windows below", {true, u"Openbox"_qs, below},
         WindowPolicy::Layering::belowWindows, "desktop: stages below the other windows wm=Openbox"},
        {"one that gives no name", {true, {}, below}, WindowPolicy::Layering::belowWindows,
         "desktop: stages below the other windows wm=unnamed"},
        {"states but none below", {true, u"Basic"_qs, {"_NET_WM_STATE"}}, WindowPolicy::Layering::aboveWithCutOuts,
         "desktop: stages above every window, cut around the listed ones (the window manager keeps none below) "
         "wm=Basic"},
        {"below without the state property", {true, u"Odd"_qs, {"_NET_WM_STATE_BELOW"}},
         WindowPolicy::Layering::aboveWithCutOuts, nullptr},
        {"a list left behind by one that ended", {false, {}, below}, WindowPolicy::Layering::aboveWithCutOuts,
         "desktop: stages above every window, cut around the listed ones (the window manager keeps none below) "
         "wm=none"},
        {"no window manager", {}, WindowPolicy::Layering::aboveWithCutOuts, nullptr},
    };
    for (const Case& c : cases) {
        const WindowPolicy::Layering layering = WindowPolicy::layering(c.windowManager);
        EXPECT_EQ(layering, c.layering) << c.name;
        if (c.line) {
            EXPECT_EQ(WindowPolicy::layeringLine(layering, c.windowManager), QString::fromUtf8(c.line)) << c.name;
        }
    }
    EXPECT_EQ(WindowPolicy::levelName(WindowPolicy::Layering::belowWindows), u"below-windows"_qs);
    EXPECT_EQ(WindowPolicy::levelName(WindowPolicy::Layering::aboveWithCutOuts), u"above-all"_qs);
    // Both names decide the layering, so both have to be among the hints that are looked up.
    for (const QByteArray& name : below) {
        EXPECT_TRUE(WindowPolicy::layeringHints().contains(name)) << name.constData() << " is asked about";
    }
}

TEST(DesktopStageWindowPolicy, OnlyAStageBelowTheWindowsStaysMappedOrderedOut)
{
    EXPECT_TRUE(WindowPolicy::staysMappedOrderedOut(WindowPolicy::Layering::belowWindows));
    EXPECT_FALSE(WindowPolicy::staysMappedOrderedOut(WindowPolicy::Layering::aboveWithCutOuts));
}

} // namespace
} // namespace larkspin
