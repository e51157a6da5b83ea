/*
 * Checks the New Year decorations through their static functions, which take size, seed, state and
 * time as arguments and return plain geometry. The burst is tested for its envelope over time and
 * for its seeded rays, the confetti for its piece limit and its movement, and the seek fill for
 * where capsule and sparkle sit. Nothing is painted and no clock runs.
 */
#include "ui/seasonal/ConfettiTrickle.h"
#include "ui/seasonal/GoldBurst.h"
#include "ui/seasonal/GoldSeekFill.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace larkspin {
namespace {

TEST(GoldBurstEnvelope, OpensFastPeaksAndSettlesToRest)
{
    struct Case {
        std::optional<double> elapsed;
        double open;
        double opacity;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A missing, negative or NaN time means rest: fully open at opacity 0.4. Opening is a cubic
    // ease-out over 0.9 s, so 0.45 s gives 1 - 0.5^3 = 0.875. The opacity is full from 0.45 to 0.9
    // s and fades over the 1.8 s from 1.5 to 3.3 s; at 2.4 s that is 0.4 + 0.6 x (1 - 0.9 / 1.8) =
    // 0.7.
    const std::vector<Case> cases = {
        {std::nullopt, 1, 0.4}, {-0.1, 1, 0.4}, {nan, 1, 0.4}, {0, 0, 0},
        {0.075, 1 - std::pow(1 - 0.075 / 0.9, 3), 0.5},
        {0.45, 0.875, 1}, {0.9, 1, 1}, {2.4, 1, 0.7}, {3.299, 1, 0.4 + 0.6 * (1 - 1.799 / 1.8)}, {3.3, 1, 0.4},
        {100, 1, 0.4},
    };
    for (const Case& c : cases) {
        const GoldBurst::State s = GoldBurst::state(c.elapsed, 0.4, 1.0);
        const std::string at = c.elapsed ? std::to_string(*c.elapsed) : "absent";
        EXPECT_NEAR(s.open, c.open, 1e-9) << at;
        EXPECT_NEAR(s.opacity, c.opacity, 1e-9) << at;
    }
}

TEST(GoldBurstGeometry, RaysDotsAndSparksFollowTheSeed)
{
    const auto g = GoldBurst::geometry(QSizeF(100, 100), 20, 5, 1.0);
    EXPECT_DOUBLE_EQ(g.radius, 46);
    EXPECT_EQ(g.rays.size(), 20u);
    EXPECT_EQ(g.dots.size(), 20u);
    for (const auto& ray : g.rays) {
        const double length = std::hypot(ray.end.x() - 50, ray.end.y() - 50);
        // Between 0.78 R and R long, the tip drooping by 5 % of it.
        EXPECT_GE(length, 0.78 * 46 * 0.95 - 1e-9);
        EXPECT_LE(length, 46 * 1.05 + 1e-9);
    }
    const auto same = GoldBurst::geometry(QSizeF(100, 100), 20, 5, 1.0);
    const auto other = GoldBurst::geometry(QSizeF(100, 100), 20, 6, 1.0);
    // The same seed must reproduce the end point exactly, with no tolerance; otherwise the rays
    // would jump between repaints.
    EXPECT_EQ(g.rays[3].end, same.rays[3].end);
    EXPECT_NE(g.rays[3].end, other.rays[3].end);
    // Closed up at the bloom's start: every ray sits in the centre.
    const auto closed = GoldBurst::geometry(QSizeF(100, 100), 20, 5, 0.0);
    EXPECT_EQ(closed.rays[0].start, QPointF(50, 50));
    // No rays asked for, or a size that is not a number, gives an empty list instead of rays at
    // meaningless places.
    EXPECT_TRUE(GoldBurst::geometry(QSizeF(100, 100), 0, 5, 1.0).rays.empty());
    EXPECT_TRUE(GoldBurst::geometry(QSizeF(std::nan(""), 100), 20, 5, 1.0).rays.empty());
}

TEST(ConfettiPieces, CapsAtTwelveAndStandsStillWhenStopped)
{
    const QSizeF size(14, 170);
    // A count of 0, a zero width and a negative height each give no pieces, even while running.
    EXPECT_TRUE(ConfettiTrickle::pieces(size, 0, 42, true, 0.8, 9, 1, 1000).empty());
    EXPECT_TRUE(ConfettiTrickle::pieces(QSizeF(0, 170), 5, 42, true, 0.8, 9, 1, 1000).empty());
    EXPECT_TRUE(ConfettiTrickle::pieces(QSizeF(14, -1), 5, 42, true, 0.8, 9, 1, 1000).empty());
    const auto forty = ConfettiTrickle::pieces(size, 40, 42, true, 0.8, 9, 1, 1000);
    const auto twelve = ConfettiTrickle::pieces(size, 12, 42, true, 0.8, 9, 1, 1000);
    // Asserted, because the loop below indexes twelve entries of both lists.
    ASSERT_EQ(forty.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        // A count of 40 gives the very pieces that a count of 12 gives, so the limit applies
        // before the pieces are laid out and does not spread them differently.
        EXPECT_EQ(forty[i].position, twelve[i].position);
    }
    // Stopped, every piece is at its starting place and angle: the picture of t = 0.
    const auto still = ConfettiTrickle::pieces(size, 6, 42, false, 0.8, 9, 1, 0);
    for (const auto& p : still) {
        // A piece may start up to 8 points beyond the top or bottom edge, so for a height of 170
        // its y lies from -8 to just under 178.
        EXPECT_GE(p.position.y(), -8);
        EXPECT_LT(p.position.y(), 170 + 8);
        EXPECT_GE(p.angle, 0);
        EXPECT_LT(p.angle, M_PI);
    }
    // Running, the motion follows the absolute clock.
    const auto later = ConfettiTrickle::pieces(size, 6, 42, true, 0.8, 9, 1, 1000.5);
    EXPECT_NE(later[0].position, ConfettiTrickle::pieces(size, 6, 42, true, 0.8, 9, 1, 1000)[0].position);
}

TEST(GoldSeekFillGeometry, CapsuleAndSparkleSitOnTheFillsEnd)
{
    struct Case {
        double width;
        bool knob;
        double capsuleWidth;
        double sparkleX;
        double sparkleOpacity;
    };
    const double b = GoldSeekFill::bleedPoints;
    // At a width of 50 the sparkle's centre sits 5.5 points before the fill's end, at 44.5,
    // shifted by the bleed. Widths of 0, -3 and NaN all give a capsule as wide as it is thick, 4,
    // with the sparkle at the fill's start. A knob hides the sparkle through its opacity but
    // leaves its position alone.
    const std::vector<Case> cases = {
        {50, false, 50, b + 44.5, 1}, {0, false, 4, b, 1}, {50, true, 50, b + 44.5, 0},
        {std::nan(""), false, 4, b, 1}, {-3, false, 4, b, 1},
    };
    for (const Case& c : cases) {
        const auto g = GoldSeekFill::geometry(c.width, 4, c.knob, true, 8, 0);
        EXPECT_DOUBLE_EQ(g.capsule.width(), c.capsuleWidth) << c.width;
        EXPECT_DOUBLE_EQ(g.capsule.height(), 4);
        EXPECT_DOUBLE_EQ(g.sparkle.x(), c.sparkleX) << c.width;
        EXPECT_EQ(g.sparkleOpacity, c.sparkleOpacity) << c.width;
    }
    // When not running, the time of 123 has no influence on the twinkle.
    EXPECT_EQ(GoldSeekFill::geometry(50, 4, false, false, 8, 123).twinkle, 1.0) << "still, fully bright";
}

} // namespace
} // namespace larkspin
