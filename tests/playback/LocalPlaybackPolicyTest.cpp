/*
 * Checks the arithmetic behind queue moves and player controls: where the current index lands
 * after a move, and how seek, rate and volume inputs are brought into range, NaN and infinity
 * included.
 */
#include "playback/LocalPlaybackPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace P = larkspin::LocalPlaybackPolicy;

TEST(LocalPlaybackPolicy, QueueIndexSeekAndClampRules)
{
    const struct {
        qsizetype current, from, to, expected;
    } moves[] = {{1, 0, 2, 0}, {1, 2, 0, 2}, {1, 1, 3, 3}, {1, 3, 4, 1}, {2, 0, 1, 2},
                 // onto the current index: from before it, from after it, and itself
                 {2, 0, 2, 1}, {2, 4, 2, 3}, {2, 2, 2, 2}};
    for (const auto& m : moves) {
        EXPECT_EQ(P::indexAfterMove(m.current, m.from, m.to), m.expected) << m.current << m.from << m.to;
    }

    EXPECT_EQ(P::seekTarget(-5, 200), 0);
    EXPECT_EQ(P::seekTarget(500, 200), 200);
    // A length of 0 sets no upper bound, so 500 stays 500; an infinite position still falls back
    // to 0.
    EXPECT_EQ(P::seekTarget(500, 0), 500);
    EXPECT_EQ(P::seekTarget(std::numeric_limits<double>::infinity(), 0), 0);
    EXPECT_EQ(P::clampRate(8), 4.0);
    EXPECT_EQ(P::clampRate(0.1), 0.25);
    EXPECT_EQ(P::clampRate(std::nan("")), 1.0);
    EXPECT_EQ(P::clampRate(std::numeric_limits<double>::infinity()), 1.0);
    // Zero and below give normal speed, not the 0.25 floor.
    EXPECT_EQ(P::clampRate(0), 1.0);
    EXPECT_EQ(P::clampRate(-2), 1.0);
    EXPECT_EQ(P::clampVolume(-1), 0.0);
    EXPECT_EQ(P::clampVolume(3), 1.0);
    EXPECT_EQ(P::clampVolume(std::nan("")), 0.0);
}
