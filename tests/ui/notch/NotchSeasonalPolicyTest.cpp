/*
 * Checks the plain calculations behind the notch's seasonal drawing: which title changes start
 * something, where each part lies, and how the moment and the crossing look at a given time. The
 * functions get all they need as arguments, so no clock, window or host is involved. An empty
 * result means that nothing is drawn, and the tests look for it at the end of a run, when nothing
 * has started and for unusable numbers.
 */
#include "ui/notch/NotchSeasonalPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace larkspin;
using namespace larkspin::NotchSeasonalPolicy;

TEST(NotchSeasonalPolicy, OnlyAChangeFromOneSongToAnotherStarts)
{
    const struct {
        const char *previous, *next;
        bool starts;
    } cases[] = {
        { "A", "B", true }, { "", "B", false }, { "A", "", false }, { "A", "A", false }, { "", "", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(triggerStarts(QString::fromLatin1(c.previous), QString::fromLatin1(c.next)), c.starts)
            << c.previous << " -> " << c.next;
    }
}

TEST(NotchSeasonalPolicy, WindowAndLayerGeometry)
{
    EXPECT_EQ(seasonalWindowFrame(QRectF(0, 0, 1920, 1080), 28, QSizeF(200, 32), 0), QRectF(960 - 320, 28, 640, 130));
    // A 500-wide pill widens the window from 640 to 680, still centred on 960, and the inset of 10
    // adds to the height: 130 + 10 = 140.
    EXPECT_EQ(seasonalWindowFrame(QRectF(0, 0, 1920, 1080), 28, QSizeF(500, 32), 10),
              QRectF(960 - 340, 28, 680, 140));

    const QSizeF pill(200, 32);
    EXPECT_DOUBLE_EQ(pillLeft(640, 200), 220);
    EXPECT_EQ(eavesLightsFrame(640, pill), QRectF(234, 31.5, 172, 18));
    // Insets of 14 on both sides would leave 27 - 28 = -1, so the width stops at 0.
    EXPECT_EQ(eavesLightsFrame(640, QSizeF(27, 32)).width(), 0);
    EXPECT_EQ(leftBurstFrame(640, pill, 0), QRectF(220 - 51.2, 12.8, 64, 64));
    EXPECT_EQ(rightBurstFrame(640, pill, 0), QRectF(420 - 12.8, 0, 64, 64));
    // A top inset below the pill's lower part holds both bursts down, level.
    EXPECT_DOUBLE_EQ(leftBurstFrame(640, pill, 20).y(), 20);
    EXPECT_DOUBLE_EQ(rightBurstFrame(640, pill, 20).y(), 20);
    EXPECT_EQ(confettiFrame(QSizeF(640, 130), pill), QRectF(220, 32, 200, 98));
    // The pill's bottom at 32 lies below a window only 20 high; the height is held at 0 instead of
    // going to -12.
    EXPECT_EQ(confettiFrame(QSizeF(640, 20), pill).height(), 0);
}

TEST(NotchSeasonalPolicy, MomentFramesFadeOutOverTheirLastOnePointTwoSeconds)
{
    // Without elapsed time no moment has started. An animated moment lasts 6 s and an unanimated
    // one 3 s, with the same 1.2 s fade: at 5.4 s and at 2.4 s, 0.6 s remain, so the opacity is
    // 0.6 / 1.2 = 0.5. Bursts are live only when the moment animates and is not still.
    const struct {
        std::optional<double> elapsed;
        bool animates, still;
        bool shows;
        double opacity;
        bool live;
    } cases[] = {
        { std::nullopt, true, false, false, 0, false },
        { 0.0, true, false, true, 1, true },
        { 4.8, true, false, true, 1, true },
        { 5.4, true, false, true, 0.5, true },
        { 6.0, true, false, false, 0, false },
        { 1.8, false, false, true, 1, false },
        { 2.4, false, false, true, 0.5, false },
        { 3.0, false, false, false, 0, false },
        // A still moment shows its first instant, whether or not one started.
        { std::nullopt, true, true, true, 1, false },
        { 5.9, true, true, true, 1, false },
        { std::numeric_limits<double>::quiet_NaN(), true, false, false, 0, false },
    };
    for (const auto& c : cases) {
        const auto f = momentFrame(c.elapsed, c.animates, c.still);
        ASSERT_EQ(f.has_value(), c.shows) << c.elapsed.value_or(-1) << c.animates << c.still;
        // Rows that show nothing have no frame to read, so their opacity and live columns go
        // unused.
        if (f) {
            EXPECT_NEAR(f->opacity, c.opacity, 1e-9);
            EXPECT_EQ(f->burstsLive, c.live);
        }
    }
}

TEST(NotchSeasonalPolicy, CrossingWalksOrFadesInPlace)
{
    const QSizeF frame(300, 20);
    const double w = 13 * reindeerAspect;
    // Walking: linear from just beyond the leading edge to beyond the trailing one.
    const auto start = crossingFrame(0.0, std::nullopt, frame, 13, false);
    // The first argument is the time in seconds and the second the progress from 0 to 1; each call
    // here gives one of them or neither. The reindeer is centred in height: (20 - 13) / 2 = 3.5.
    ASSERT_TRUE(start);
    EXPECT_NEAR(start->reindeer.x(), -w, 1e-9);
    EXPECT_NEAR(start->reindeer.y(), 3.5, 1e-9);
    EXPECT_NEAR(*start->legPhase, 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(start->opacity, 0.88);
    const auto half = crossingFrame(std::nullopt, 0.5, frame, 13, false);
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->reindeer.x(), (300 + w) * 0.5 - w, 1e-9);
    // Half of the 3.2 s walk is 1.6 s. The legs make 1.8 cycles a second, starting from a phase of
    // 0.9.
    EXPECT_NEAR(*half->legPhase, 1.6 * 2 * std::numbers::pi * 1.8 + 0.9, 1e-9);
    EXPECT_FALSE(crossingFrame(std::nullopt, 1.0, frame, 13, false));
    EXPECT_FALSE(crossingFrame(3.2, std::nullopt, frame, 13, false));
    EXPECT_FALSE(crossingFrame(std::nullopt, std::nullopt, frame, 13, false));

    // In place: fades in over 0.3 s and out over the last 0.3 s at 12 %.
    const struct {
        double at, opacity;
    } fades[] = { { 0.15, 0.44 }, { 0.3, 0.88 }, { 2.9, 0.88 }, { 3.05, 0.44 } };
    // At 0.15 s half of the fade-in is done, and at 3.05 s half of the fade-out is left, so both
    // give 0.88 / 2 = 0.44. The place stays at 12 % of 300 = 36, and there is no leg phase because
    // nothing walks.
    for (const auto& c : fades) {
        const auto f = crossingFrame(c.at, std::nullopt, frame, 13, true);
        ASSERT_TRUE(f) << c.at;
        EXPECT_NEAR(f->opacity, c.opacity, 1e-9) << c.at;
        EXPECT_NEAR(f->reindeer.x(), 36, 1e-9);
        EXPECT_FALSE(f->legPhase);
    }

    // Sizes that are not positive numbers draw nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(crossingFrame(1.0, std::nullopt, QSizeF(0, 20), 13, false));
    // NaN compares false with everything, so a test for "zero or less" alone would let it through.
    EXPECT_FALSE(crossingFrame(1.0, std::nullopt, QSizeF(nan, 20), 13, false));
    EXPECT_FALSE(crossingFrame(1.0, std::nullopt, frame, nan, false));
    EXPECT_FALSE(crossingFrame(1.0, std::nullopt, frame, -1, false));
}
