/*
 * Checks the layout and brightness sums behind the snow, fairy lights, baubles and tree without
 * painting anything. Time, size and seed are plain arguments, so the same call gives the same
 * result and a test can ask for any moment directly. Expected values are worked out again here
 * from the same noise or geometry, and sizes that are zero, negative or not a number have results
 * of their own.
 */
#include "ui/seasonal/BaubleCluster.h"
#include "ui/seasonal/ChristmasTree.h"
#include "ui/seasonal/FairyLights.h"
#include "ui/seasonal/SeasonalNoise.h"
#include "ui/seasonal/SnowField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace larkspin {
namespace {

TEST(SnowFlakes, StillFlakesSitAtTheirStartingPlaces)
{
    const QSizeF size(300, 200);
    const auto still = SnowField::flakes(size, 46, 34, {}, 1.5, 0);
    ASSERT_EQ(still.size(), 46u);
    for (int i = 0; i < 46; ++i) {
        const int d = i % 3;
        // Each flake has its own block of four noise values, starting at 4 * i. The remainder d
        // picks a sway of 2, 3 or 4 points, so neighbouring flakes differ.
        const double sway = (d + 2) * std::sin(2 * std::numbers::pi * seasonalNoise(34, 4 * i + 2));
        const double x = seasonalNoise(34, 4 * i) * 300 + sway;
        // 212 is the height plus 12. With noise from 0 to 1, flakes start between 6 points above
        // the top edge and 6 below the bottom one.
        const double y = seasonalNoise(34, 4 * i + 1) * 212 - 6;
        EXPECT_NEAR(still[static_cast<std::size_t>(i)].centre.x(), x, 1e-9) << i;
        EXPECT_NEAR(still[static_cast<std::size_t>(i)].centre.y(), y, 1e-9) << i;
    }
    EXPECT_TRUE(SnowField::flakes(QSizeF(0, 200), 46, 34, {}, 1, 0).empty());
    EXPECT_TRUE(SnowField::flakes(QSizeF(300, std::nan("")), 46, 34, {}, 1, 0).empty());
    EXPECT_TRUE(SnowField::flakes(size, 0, 34, {}, 1, 0).empty());
    EXPECT_TRUE(SnowField::flakes(size, -4, 34, {}, 1, 0).empty());
    // Another seed has to move the first flake.
    EXPECT_NE(SnowField::flakes(size, 46, 35, {}, 1, 0)[0].centre, still[0].centre);
}

TEST(SnowFlakes, AFlakeNearAnAvoidedRectangleIsHiddenUntilItHasFallenPast)
{
    const QSizeF size(300, 200);
    const auto flake = SnowField::flakes(size, 1, 34, {}, 1, 0).front().centre;
    // A rectangle ending 2 points above the flake still hides it (3-point margin).
    const QRectF above(flake.x() - 10, flake.y() - 30, 20, 28);
    EXPECT_TRUE(SnowField::flakes(size, 1, 34, {above}, 1, 0).empty());
    // Two points higher makes the gap 4, outside the margin, so the flake shows.
    EXPECT_EQ(SnowField::flakes(size, 1, 34, {above.translated(0, -2)}, 1, 0).size(), 1u);
    // Far flakes fall at 4 to 6 points a second: past the rectangle's margin
    // a few seconds later (before they wrap round).
    const QRectF over(flake.x() - 10, flake.y() - 5, 20, 10);
    // The flake starts in the middle of this rectangle and has 5 points plus the 3-point margin to
    // fall, roughly 1.3 to 2 seconds at those speeds.
    EXPECT_TRUE(SnowField::flakes(size, 1, 34, {over}, 1, 0).empty());
    double t = 0;
    // The limit on t keeps the loop from running for ever if the flake never reappears; the last
    // check then fails.
    while (SnowField::flakes(size, 1, 34, {over}, 1, t).empty() && t < 10) {
        t += 0.1;
    }
    EXPECT_GT(t, 0.9);
    EXPECT_LT(t, 10);
}

TEST(FairyLightsString, SegmentsFollowTheWidth)
{
    struct Case {
        double width;
        int segments;
    };
    // The width over 28, rounded, and at least 2: 100 / 28 = 3.57 gives 4, 70 / 28 = 2.5 gives 3,
    // and 40 / 28 = 1.43 would give 1 but is raised to 2. Widths that make no sense also give 2.
    const std::vector<Case> cases = {
        {100, 4}, {40, 2}, {56, 2}, {70, 3}, {98, 4}, {400, 14}, {0, 2}, {-5, 2}, {std::nan(""), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FairyLights::segments(c.width, 28), c.segments) << c.width;
    }
    EXPECT_EQ(FairyLights::bulbs(100, 28, 3, 13, false, 0, std::nullopt).size(), 8u);
    // segments still answers 2 for a zero width, so bulbs has to handle the empty case itself.
    EXPECT_TRUE(FairyLights::bulbs(0, 28, 3, 13, false, 0, std::nullopt).empty());
}

TEST(FairyLightsString, TheChasePassesEachBulbAtItsTime)
{
    const int N = 8;
    for (int k = 0; k < N; ++k) {
        // The peaks are 1.3 / 12 s apart, about 0.108 s: bulb 0 peaks at 0.217 s and bulb 7 at
        // 0.975 s. A bulb three places away must be below full at that moment.
        const double e = 1.3 * (k + 2) / (N + 4);
        EXPECT_NEAR(FairyLights::chaseLevel(e, N, k), 1.0, 1e-12) << k;
        EXPECT_LT(FairyLights::chaseLevel(e, N, (k + 3) % N), 1.0);
    }
    EXPECT_EQ(FairyLights::chaseLevel(std::nullopt, N, 0), 0);
    EXPECT_EQ(FairyLights::chaseLevel(1.6, N, N - 1), 0) << "over at 1.6 s";
    EXPECT_EQ(FairyLights::chaseLevel(-0.1, N, 0), 0);
    // Still: full brightness and no chase, whatever the chase time says.
    for (const auto& bulb : FairyLights::bulbs(100, 28, 3, 13, false, 5000, 0.5)) {
        EXPECT_EQ(bulb.twinkle, 1);
        EXPECT_EQ(bulb.chase, 0);
    }
}

TEST(FairyLightsString, TwinklesDipInAboutOneBeatOfSix)
{
    int dipped = 0;
    int beats = 0;
    for (int k = 0; k < 8; ++k) {
        for (double t = 0; t < 540; t += 0.9) {
            // Samples the middle of each 0.9 s beat, about 600 beats for each of 8 bulbs.
            const double b = FairyLights::twinkleLevel(true, 13, k, t + 0.45);
            EXPECT_GE(b, 0.45 - 1e-12);
            EXPECT_LE(b, 1.0);
            dipped += b < 1 ? 1 : 0;
            ++beats;
        }
    }
    // One in six of some 4800 samples is about 800. The limits of 480 and 1200 leave room for the
    // noise.
    EXPECT_GT(dipped, beats / 10);
    EXPECT_LT(dipped, beats / 4);
}

TEST(BaubleClusterLayout, CountAndThreadsFollowWidthAndDrop)
{
    struct Case {
        double width;
        int count;
    };
    const std::vector<Case> cases = {{100, 4}, {40, 2}, {30, 1}, {15, 0}, {0, 0}, {std::nan(""), 0}, {1000, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(BaubleCluster::count(c.width, 0.9), c.count) << c.width;
        EXPECT_EQ(BaubleCluster::placements(c.width, 0.9, 34, false, 0).size(), static_cast<std::size_t>(c.count));
    }
    EXPECT_EQ(BaubleCluster::count(100, 0), 0);
    const auto placed = BaubleCluster::placements(100, 0.9, 34, false, 0);
    // The room left by the drop is 20.56, so the 12.6 limit decides.
    EXPECT_NEAR(placed[1].thread, 12.6, 1e-12) << "the gold bauble: min(34 - 10.44 - 3, 12.6)";
    EXPECT_NEAR(placed[0].frame.center().x(), 12.5, 1e-12) << "hangs from the middle of its slot";
    EXPECT_EQ(placed[0].angle, 0) << "still: straight";
    // A drop of 5 leaves too little room for bauble and thread, so the lower limit applies.
    EXPECT_EQ(BaubleCluster::placements(100, 0.9, 5, false, 0)[0].thread, 1) << "never shorter than a point";
    const auto swinging = BaubleCluster::placements(100, 0.9, 34, true, 0.8);
    // 0.8 s is a quarter of the 3.2 s swing, where the sine is 1, so the angle is at its largest,
    // 2.
    EXPECT_NEAR(swinging[0].angle, 2 * std::sin(2 * std::numbers::pi * 0.8 / 3.2), 1e-12);
}

TEST(ChristmasTreeShape, KeepsItsProportionsOnTheBottomEdge)
{
    // The tree is drawn in a 60 by 80 space, and 21 / 60 and 28 / 80 are both 0.35. In 200 by 80
    // it keeps scale 1 and is centred, (200 - 60) / 2 = 70. In 60 by 100 the spare 20 points go
    // above it, so it stands on the bottom edge.
    EXPECT_NEAR(ChristmasTree::scale(QSizeF(21, 28)), 0.35, 1e-12);
    EXPECT_EQ(ChristmasTree::origin(QSizeF(21, 28)), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(ChristmasTree::scale(QSizeF(200, 80)), 1);
    EXPECT_EQ(ChristmasTree::origin(QSizeF(200, 80)), QPointF(70, 0));
    EXPECT_EQ(ChristmasTree::origin(QSizeF(60, 100)), QPointF(0, 20));
    EXPECT_EQ(ChristmasTree::scale(QSizeF(0, 80)), 0);

    const QPainterPath star = ChristmasTree::starPath(QPointF(30, 5.5), 5.6);
    ASSERT_GE(star.elementCount(), 10);
    EXPECT_NEAR(star.elementAt(0).x, 30, 1e-12);
    EXPECT_NEAR(star.elementAt(0).y, 5.5 - 5.6, 1e-12);
    // The first point is straight up at -90 degrees, and the ten points are 36 degrees apart, so
    // the second is at -54. It lies on the inner radius, 0.45 of the outer one.
    const double a = -54 * std::numbers::pi / 180;
    EXPECT_NEAR(star.elementAt(1).x, 30 + 0.45 * 5.6 * std::cos(a), 1e-12);
    EXPECT_NEAR(star.elementAt(1).y, 5.5 + 0.45 * 5.6 * std::sin(a), 1e-12);

    // Without animation the light is steady, whatever the time.
    EXPECT_EQ(ChristmasTree::lightLevel(3, false, 99).level, 1);
    EXPECT_EQ(ChristmasTree::lightLevel(3, false, 99).glow, 0.6);
    EXPECT_NEAR(ChristmasTree::lightLevel(3, true, 2).level, 0.7 + 0.3 * std::sin(6.3 + 3.4), 1e-12);
}

} // namespace
} // namespace larkspin
