/*
 * Checks how placements for layer surfaces are computed and which of them are refused, as plain
 * values with no compositor running. Three builders turn frames, outputs and a tray position into
 * anchors, margins, layer, exclusive zone and keyboard mode. Each placement they build is also
 * passed through the refusal check, so a builder can't produce something that check rejects. Most
 * cases sit in tables whose name is printed when a row fails.
 */
#include "platform/linux/LayerPlacementPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

namespace Policy = LayerPlacementPolicy;
using Edge = Policy::Edge;

// A compositor closes the connection over a placement it refuses, so these
// must be caught before they are sent.
TEST(LayerPlacementPolicyTest, RefusesOnlyWhatTheCompositorWould)
{
    struct Case {
        const char* name;
        Policy::Edges anchors;
        QSize size;
        bool refused;
    };
    // A width of 0 leaves the width to the compositor, which works only when the surface is held
    // both left and right; the same goes for height with top and bottom. So QSize(0, 40) passes
    // with left and right but is refused with left alone. A negative size is refused even when
    // both sides are held.
    const Case cases[] = {
        {"sized, held to one corner", Edge::top | Edge::left, QSize(300, 40), false},
        {"no width, held left and right", Edge::top | Edge::left | Edge::right, QSize(0, 40), false},
        {"no height, held top and bottom", Edge::left | Edge::top | Edge::bottom, QSize(300, 0), false},
        {"filling the whole output", Edge::top | Edge::bottom | Edge::left | Edge::right, QSize(0, 0), false},
        {"no width, held left only", Edge::top | Edge::left, QSize(0, 40), true},
        {"no height, held top only", Edge::top | Edge::left, QSize(300, 0), true},
        {"no size, held nowhere", Policy::Edges(), QSize(0, 0), true},
        {"negative width", Edge::top | Edge::left | Edge::right, QSize(-1, 40), true},
    };
    for (const Case& c : cases) {
        Policy::Placement placement;
        placement.anchors = c.anchors;
        placement.size = c.size;
        // The refusal is a text, and an empty one means the placement is accepted.
        EXPECT_EQ(!Policy::refusal(placement).isEmpty(), c.refused) << c.name;
    }
}

TEST(LayerPlacementPolicyTest, PinnedAtAFrameMeasuresFromItsOwnOutputsCorner)
{
    struct Case {
        const char* name;
        QRect frame;
        QRect output;
        QMargins margins;
    };
    // The margins are the frame's corner minus the output's corner, since a layer surface is
    // placed relative to its output and not to the whole desktop. For the output to the right that
    // is 900 - 800 = 100, and for the output above it is -500 - (-1080) = 580. Right and bottom
    // stay 0 because those sides are not anchored.
    const Case cases[] = {
        {"first output", QRect(50, 60, 400, 300), QRect(0, 0, 800, 600), QMargins(50, 60, 0, 0)},
        {"output to the right", QRect(900, 60, 400, 300), QRect(800, 0, 1920, 1080), QMargins(100, 60, 0, 0)},
        {"output above", QRect(10, -500, 400, 300), QRect(0, -1080, 1920, 1080), QMargins(10, 580, 0, 0)},
    };
    for (const Case& c : cases) {
        const Policy::Placement placement = Policy::pinnedAt(c.frame, c.output, Policy::Layer::bottom);
        EXPECT_EQ(placement.margins, c.margins) << c.name;
        EXPECT_EQ(placement.size, c.frame.size()) << c.name;
        EXPECT_EQ(placement.anchors, Edge::top | Edge::left) << c.name;
        // Others' zones (a bar) would otherwise shift it off its frame.
        EXPECT_EQ(placement.exclusiveZone, -1) << c.name;
        EXPECT_EQ(placement.layer, Policy::Layer::bottom) << c.name;
        EXPECT_TRUE(Policy::refusal(placement).isEmpty()) << c.name;
    }
}

// The floating panel stands at the top centre, under the desktop's bar rather
// than over it, and takes typing.
TEST(LayerPlacementPolicyTest, TheFloatingPanelStandsAtTheTopCentreClearOfTheBar)
{
    const Policy::Placement placement = Policy::floatingAtTopCentre(QSize(286, 131), 6);
    EXPECT_EQ(placement.layer, Policy::Layer::top);
    // Held at the top alone, a layer surface is centred horizontally by the compositor, so no left
    // margin has to be computed from the output's width.
    EXPECT_EQ(placement.anchors, Policy::Edges(Edge::top));
    EXPECT_EQ(placement.margins, QMargins(0, 6, 0, 0));
    EXPECT_EQ(placement.size, QSize(286, 131));
    // Zero lets the compositor move the panel clear of zones others have reserved, so the 6 counts
    // from below the bar. With -1, as for a pinned frame, it would count from the output's edge.
    EXPECT_EQ(placement.exclusiveZone, 0);
    EXPECT_EQ(placement.keyboard, Policy::Keyboard::onDemand);
    EXPECT_TRUE(Policy::refusal(placement).isEmpty());
}

// The tray's panel hangs at the edge the tray lies along, from its nearer
// end, wherever on the desktop its output is.
TEST(LayerPlacementPolicyTest, HungFromTheTrayHoldsToTheTraysEdgeAndCorner)
{
    const QRect output(0, 0, 1280, 720);
    const QSize size(260, 340);
    struct Case {
        const char* name;
        QRect output;
        QRect frame;
        QPoint tray;
        Policy::Edges anchors;
        QMargins margins;
    };
    // In each row the tray's edge is the output edge closest to the tray point, and the margin
    // there is the fixed 6, whatever the frame's own distance. Along that edge the margin comes
    // from the frame: in the first row 1280 - 990 - 260 = 30 from the right. In the row past the
    // end, 1280 - 1100 - 260 = -80 is raised to the inset of 8. On the second output the right end
    // lies at 1280 + 1920 = 3200, which gives 3200 - 2900 - 260 = 40.
    const Case cases[] = {
        {"bar at the top, tray on the right", output, QRect(QPoint(990, 30), size), QPoint(1200, 10),
         Edge::top | Edge::right, QMargins(0, 6, 30, 0)},
        {"bar at the top, tray on the left", output, QRect(QPoint(40, 30), size), QPoint(100, 10),
         Edge::top | Edge::left, QMargins(40, 6, 0, 0)},
        {"bar at the bottom, tray on the right", output, QRect(QPoint(1012, 372), size), QPoint(1260, 710),
         Edge::bottom | Edge::right, QMargins(0, 0, 8, 6)},
        {"bar on the left, tray at the bottom", output, QRect(QPoint(8, 372), size), QPoint(12, 700),
         Edge::left | Edge::bottom, QMargins(6, 0, 0, 8)},
        {"bar on the right, tray at the top", output, QRect(QPoint(1012, 50), size), QPoint(1270, 40),
         Edge::right | Edge::top, QMargins(0, 50, 6, 0)},
        // Closer to its end than the inset, or past it: held inside.
        {"frame past the output's end", output, QRect(QPoint(1100, 30), size), QPoint(1270, 5),
         Edge::top | Edge::right, QMargins(0, 6, 8, 0)},
        {"second output to the right", QRect(1280, 0, 1920, 1080), QRect(QPoint(2900, 30), size),
         QPoint(3150, 12), Edge::top | Edge::right, QMargins(0, 6, 40, 0)},
    };
    for (const Case& c : cases) {
        // The 6 is the gap to the tray's edge and the 8 is the smallest margin along it. Swapping
        // them would still compile, as both are plain numbers.
        const Policy::Placement placement = Policy::hungFromTray(c.frame, c.output, c.tray, 6, 8);
        EXPECT_EQ(placement.anchors, c.anchors) << c.name;
        EXPECT_EQ(placement.margins, c.margins) << c.name;
        EXPECT_EQ(placement.size, size) << c.name;
        // Moved out of the desktop panel's strip, so it never covers the tray.
        EXPECT_EQ(placement.exclusiveZone, 0) << c.name;
        EXPECT_EQ(placement.layer, Policy::Layer::top) << c.name;
        EXPECT_EQ(placement.keyboard, Policy::Keyboard::onDemand) << c.name;
        EXPECT_TRUE(Policy::refusal(placement).isEmpty()) << c.name;
    }
}

} // namespace
} // namespace larkspin
