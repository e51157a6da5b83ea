/*
 * Checks the fan's geometry as plain numbers: where tile centres and the window frame land for a
 * given button and usable area, when a layout is refused, and which tile a point hits. Screen
 * values use y up, while local centres and the inline tiles use y down, so the same tile appears
 * with opposite vertical signs. The expected values depend on one another: frames are built around
 * the centres, and the limit for showing a fan follows from a tile's lower edge.
 */
#include "ui/chrome/SourceFanPolicy.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace larkspin;
namespace Fan = larkspin::SourceFanPolicy;

namespace {

// A 26 pt button whose bottom edge is at y = 500 (y up), its middle at x = 113.
const FrameRect kButton{100, 500, 26, 26};
// Reaches 500 pt below the button, so none of the arcs tested on it is refused for want of room.
const FrameRect kScreen{0, 0, 1440, 900};

// Neighbouring centres are 42 pt apart along a chord, and the outer tiles stay 19 pt under the
// button. For 4 tiles the angles are -42, -14, 14 and 42 degrees: 86.8049 * sin 42° = 58.0838 and
// 86.8049 * sin 14° = 21. The frame adds 41 pt on every side of the outermost centres, so its
// width is 2 * 58.0838 + 82 = 198.1676.
TEST(SourceFanPolicy, TheArcHangsBelowTheButtonWithItsTopEdgeFourPointsUnder)
{
    const struct {
        int tiles;
        double radius;
        // Centre offsets from the button's bottom-edge middle (y up).
        std::vector<QPointF> centres;
        double frameWidth;
        double frameHeight;
    } cases[] = {
        {1, 52, {{0, -19}}, 82, 82},
        {2, 81.1378, {{-21, -19}, {21, -19}}, 124, 82},
        // The spread stops at 84°, not 90°: 28° steps.
        {4, 86.8049, {{-58.0838, -19}, {-21, -38.7178}, {21, -38.7178}, {58.0838, -19}}, 198.1676, 101.7178},
        {5, 115.2355, {{-77.1076, -19}, {-41.2967, -40.9449}, {0, -48.5988}, {41.2967, -40.9449}, {77.1076, -19}},
         236.2152, 111.5988},
    };
    for (const auto& c : cases) {
        const std::optional<Fan::Fan> fan = Fan::layout(c.tiles, kButton, kScreen);
        ASSERT_TRUE(fan) << c.tiles;
        EXPECT_NEAR(fan->radius, c.radius, 0.0001) << c.tiles;
        // Stops here on a wrong count, because the loops below index by the expected size.
        ASSERT_EQ(fan->screenCentres.size(), c.centres.size());
        for (std::size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_NEAR(fan->screenCentres[i].x() - 113, c.centres[i].x(), 0.0001) << c.tiles << " tile " << i;
            EXPECT_NEAR(fan->screenCentres[i].y() - 500, c.centres[i].y(), 0.0001) << c.tiles << " tile " << i;
        }
        EXPECT_NEAR(fan->frame.width, c.frameWidth, 0.0001) << c.tiles;
        EXPECT_NEAR(fan->frame.height, c.frameHeight, 0.0001) << c.tiles;
        // A centre 19 pt down with 4 pt of clearance puts a tile's edge 15 pt from its centre.
        EXPECT_NEAR(fan->clearance, 4.0, 1e-9) << c.tiles;
        // Each local centre is its screen centre seen from the window's top-left corner.
        for (std::size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_NEAR(fan->localCentres[i].x(), fan->screenCentres[i].x() - fan->frame.minX(), 1e-9);
            EXPECT_NEAR(fan->localCentres[i].y(), fan->frame.maxY() - fan->screenCentres[i].y(), 1e-9);
        }
    }
}

// The centre is at (113, 481), and 41 pt less on both axes gives the frame's origin (72, 440). The
// logged nearest travel runs from the button's centre to the closest tile: 13 + 19 = 32 for one
// tile, and 13 + 48.6 = 61.6 to the middle one of five.
TEST(SourceFanPolicy, OneTileSitsInTheMiddleOfItsWindow)
{
    const Fan::Fan fan = *Fan::layout(1, kButton, kScreen);
    EXPECT_NEAR(fan.frame.x, 72, 1e-9);
    EXPECT_NEAR(fan.frame.y, 440, 1e-9);
    EXPECT_NEAR(fan.localCentres.front().x(), 41, 1e-9);
    EXPECT_NEAR(fan.localCentres.front().y(), 41, 1e-9);
    EXPECT_EQ(Fan::logLine(fan),
              QStringLiteral("picker arc: tiles=1 clearance=4.0pt nearest-travel=32.0pt radius=52.0pt anchor=button"));
    EXPECT_EQ(Fan::logLine(*Fan::layout(5, kButton, kScreen)),
              QStringLiteral("picker arc: tiles=5 clearance=4.0pt nearest-travel=61.6pt radius=115.2pt anchor=button"));
}

TEST(SourceFanPolicy, TheFanShowsInFullAboveTheUsableBottomOrNotAtAll)
{
    // One tile's lower edge lies 34 pt under the button's bottom edge; it
    // needs more than 8 pt above the usable area's bottom.
    const struct {
        // The limit is strict: 42 - 34 = 8 is refused, 42.5 - 34 = 8.5 shows. Raising the usable
        // bottom to 40 moves both limits up by 40.
        double buttonBottom;
        double usableBottom;
        bool shows;
    } cases[] = {
        {42.5, 0, true},
        {42, 0, false},
        {10, 0, false},
        {82, 40, false},
        {82.5, 40, true},
    };
    for (const auto& c : cases) {
        const FrameRect button{100, c.buttonBottom, 26, 26};
        const FrameRect usable{0, c.usableBottom, 1440, 900 - c.usableBottom};
        EXPECT_EQ(Fan::layout(1, button, usable).has_value(), c.shows) << c.buttonBottom << " over " << c.usableBottom;
    }
    EXPECT_FALSE(Fan::layout(0, kButton, kScreen)) << "no tiles";
    EXPECT_FALSE(Fan::layout(3, kButton, std::nullopt)) << "no screen";
}

TEST(SourceFanPolicy, APointBelongsToTheNearestTileWithinItsReach)
{
    const std::vector<QPointF> centres{{0, 0}, {44, 0}};
    const struct {
        QPointF point;
        std::optional<std::size_t> tile;
    } cases[] = {
        {{0, 22}, 0},      // exactly 22 pt away
        {{0, 22.01}, std::nullopt},
        {{22, 0}, 0},      // as near to both: the earlier one
        {{23, 0}, 1},
        {{44, -10}, 1},
        {{100, 100}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fan::tileAt(centres, c.point), c.tile) << c.point.x() << "," << c.point.y();
    }
    EXPECT_EQ(Fan::tileAt({}, QPointF(0, 0)), std::nullopt);
}

// Offsets lie on a 50 pt circle around the button's centre, with y down, so a negative y is above.
// A lone tile takes the diagonal, 50 * cos 45° = 35.3553. With two tiles the centres in the
// button's coordinates are (13 - 50, 13) and (13, 13 - 50).
TEST(SourceFanPolicy, InlineTilesFanFromTheLeftToStraightAbove)
{
    const QPointF one = Fan::inlineOffset(0, 1);
    EXPECT_NEAR(one.x(), -35.3553, 0.0001);
    EXPECT_NEAR(one.y(), -35.3553, 0.0001);
    EXPECT_NEAR(Fan::inlineOffset(0, 2).x(), -50, 1e-9);
    EXPECT_NEAR(Fan::inlineOffset(0, 2).y(), 0, 1e-9);
    EXPECT_NEAR(Fan::inlineOffset(1, 2).x(), 0, 1e-9);
    EXPECT_NEAR(Fan::inlineOffset(1, 2).y(), -50, 1e-9);

    // In the button's coordinates (its centre at 13, 13).
    const struct {
        QPointF point;
        std::optional<std::size_t> tile;
    } cases[] = {
        {{-37, 13}, 0},
        {{13, -37 + 20}, 1}, // exactly 20 pt away
        {{13, -37 + 20.01}, std::nullopt},
        {{13, 13}, std::nullopt}, // the button itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fan::inlineTileAt(2, c.point, 26), c.tile) << c.point.x() << "," << c.point.y();
    }
}

} // namespace
