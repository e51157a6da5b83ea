/*
 * Checks the reindeer's drawing data and the seek rider built on it, using static functions only.
 * The first tests cover fitting the design into a frame, the leg poses over a walking phase and
 * the shared outlines. The last two place the rider over a 200-point track and compare its
 * standing pose with its walking one.
 */
#include "ui/seasonal/ReindeerFigure.h"
#include "ui/seasonal/SeasonalSeekRules.h"
#include "ui/seasonal/SeekReindeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace larkspin {
namespace {

TEST(ReindeerFigureFit, StandsCentredOnTheBottomEdge)
{
    struct Case {
        QSizeF frame;
        double scale;
        QPointF offset;
    };
    // The design is 92 x 120. A frame twice as wide keeps scale 1 and centres the figure, (184 -
    // 92) / 2 = 46 from the left. Half the width gives scale 0.5, a figure 60 high and so an
    // offset of 60 to reach the bottom. Zero or NaN widths give scale 0 without a division going
    // wrong.
    const std::vector<Case> cases = {
        {{92, 120}, 1, {0, 0}},
        {{184, 120}, 1, {46, 0}},
        {{46, 120}, 0.5, {0, 60}},
        {{0, 120}, 0, {0, 0}},
        {{std::nan(""), 120}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const auto fit = ReindeerFigure::fit(c.frame);
        EXPECT_DOUBLE_EQ(fit.scale, c.scale) << c.frame.width();
        EXPECT_EQ(fit.offset, c.offset) << c.frame.width();
    }
    // The design coordinates land inside the frame: the antler tips at
    // y = -10 just below the top, the hooves at 108 just above the bottom.
    const QTransform m = ReindeerFigure::designTransform(QSizeF(92, 120));
    EXPECT_EQ(m.map(QPointF(24, -11)), QPointF(0, 0));
    EXPECT_TRUE(QRectF(0, 0, 92, 120).contains(m.mapRect(ReindeerFigure::body().boundingRect())));
}

TEST(ReindeerFigureLegs, PairsStepHalfACycleApart)
{
    struct Case {
        std::optional<double> phase;
        double angles[4]; // front A, front B, hind A, hind B
        double lifts[4];
    };
    const double pi = std::numbers::pi;
    // Front A and hind B move as one pair, front B and hind A as the other. At phase 0 the first
    // pair is lifted by 3 and no leg is turned; a quarter cycle later all feet are down and the
    // pairs are turned by 0.26 in opposite directions. Without a phase every leg stands straight.
    const std::vector<Case> cases = {
        {std::nullopt, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {0.0, {0, 0, 0, 0}, {3, 0, 0, 3}},
        {pi / 2, {0.26, -0.26, -0.26, 0.26}, {0, 0, 0, 0}},
    };
    const auto& legs = ReindeerFigure::legs();
    // Stops the test if the count is wrong, since the loop indexes four legs.
    ASSERT_EQ(legs.size(), 4u);
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < 4; ++i) {
            const auto pose = ReindeerFigure::legPose(legs[i], c.phase);
            EXPECT_NEAR(pose.angle, c.angles[i], 1e-12) << "leg " << i;
            EXPECT_NEAR(pose.lift, c.lifts[i], 1e-12) << "leg " << i;
        }
    }
    // A lifted, unturned leg keeps its shape 3 units up.
    const QPainterPath lifted = ReindeerFigure::legPath(legs[0], 0.0);
    EXPECT_NEAR(lifted.elementAt(2).y, 105, 1e-9);
    EXPECT_NEAR(lifted.elementAt(0).x, 84, 1e-9);
}

TEST(ReindeerFigureData, ParsesTheBodyAndAntlersOnce)
{
    // Equal addresses show that body() hands out one shared object rather than a new path on each
    // call.
    EXPECT_EQ(&ReindeerFigure::body(), &ReindeerFigure::body());
    EXPECT_EQ(ReindeerFigure::antlers().size(), 7u);
    // Six closed shapes: torso, neck, head, ear, tail, chest.
    int moves = 0;
    for (int i = 0; i < ReindeerFigure::body().elementCount(); ++i) {
        // Every separate shape in a painter path begins with a move, so counting the moves counts
        // the shapes.
        moves += ReindeerFigure::body().elementAt(i).isMoveTo() ? 1 : 0;
    }
    EXPECT_EQ(moves, 6);
}

TEST(SeekRider, StandsOverThePlayHead)
{
    struct Case {
        double progress;
        double x;
        bool trail;
    };
    // A rider 14 high is 92 / 120 x 14 = 10.73 wide, and 0.72 of that, 7.73, lies left of the play
    // head. Progress 0.1 therefore gives 20 - 7.73 = 12.27. At progress 0 the result would be
    // -7.73 and is held at -3; NaN counts as progress 0.
    const std::vector<Case> cases = {
        {0, -3, false}, {0.1, 20 - 0.72 * 92.0 / 120 * 14, false}, {0.5, 100 - 0.72 * 92.0 / 120 * 14, true},
        {std::nan(""), -3, false},
    };
    for (const Case& c : cases) {
        const double x = SeasonalSeekRules::riderX(200, c.progress, 14);
        EXPECT_NEAR(x, c.x, 1e-9) << c.progress;
        EXPECT_EQ(SeasonalSeekRules::showsTrail(x, 14), c.trail) << c.progress;
    }
    EXPECT_NEAR(SeasonalSeekRules::riderX(200, 0.5, 14), 92.27, 0.01);
    // Hooves half a point into a 2-point track: the frame's bottom at -0.5.
    EXPECT_DOUBLE_EQ(SeasonalSeekRules::riderTop(2, 14) + 14, -0.5);
}

TEST(SeekRider, WalksOnlyWhileRunning)
{
    // The large time must not matter while standing: the missing leg phase puts all legs straight,
    // and both trail sparkles keep a fixed 0.6.
    const auto still = SeekReindeer::pose(14, false, 1234.5);
    EXPECT_FALSE(still.legPhase);
    EXPECT_EQ(still.bob, 0);
    EXPECT_EQ(still.trailTwinkle[0], 0.6);
    EXPECT_EQ(still.trailTwinkle[1], 0.6);

    const double t = 0.25 / 1.4 / 2 * 2; // a quarter step: |sin| = 1
    // The phase comes to 2 pi x 0.25 = pi / 2, so the bob reaches its greatest value, 0.03 x 14 =
    // 0.42.
    const auto walking = SeekReindeer::pose(14, true, t);
    ASSERT_TRUE(walking.legPhase);
    EXPECT_NEAR(*walking.legPhase, 2 * std::numbers::pi * 1.4 * t, 1e-12);
    EXPECT_NEAR(walking.bob, 0.03 * 14 * std::abs(std::sin(*walking.legPhase)), 1e-12);
    const auto trail = SeekReindeer::trail(14);
    ASSERT_EQ(trail.size(), 2u);
    // Trail positions scale with the rider's height: -0.32 x 14 = -4.48, left of the figure's own
    // origin.
    EXPECT_NEAR(trail[0].box.x(), -0.32 * 14, 1e-12);
    EXPECT_NEAR(trail[1].box.width(), 0.24 * 14, 1e-12);
}

} // namespace
} // namespace larkspin
