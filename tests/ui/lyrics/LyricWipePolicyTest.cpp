/*
 * Checks the arithmetic behind the wipe and the clean-up of lyric text, without a window. Progress
 * is turned into two stops as shares of the width, the stops into whole pixel columns, and a
 * column into its share of brightness. The text cases cover the replacement of control characters,
 * the length limit and the note shown for an empty line.
 */
#include "ui/lyrics/LyricTextPolicy.h"
#include "ui/lyrics/LyricWipePolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;

TEST(LyricWipePolicy, StopsHoldTheProgressToTheLineAndFeatherAroundIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double progress;
        double start;
        double end;
    };
    // The stops lie 0.05 to either side of the progress and are held within 0 to 1: 0.02 gives 0
    // and 0.07, while 3 counts as 1 and gives 0.95 and 1. NaN counts as 0.
    const Case cases[] = {
        {0, 0, 0.05}, {0.5, 0.45, 0.55}, {1, 0.95, 1}, {nan, 0, 0.05},
        {-0.4, 0, 0.05}, {3, 0.95, 1}, {0.02, 0, 0.07}, {0.99, 0.94, 1},
    };
    for (const Case& c : cases) {
        const LyricWipePolicy::Stops stops = LyricWipePolicy::wipeStops(c.progress);
        EXPECT_NEAR(stops.start, c.start, 1e-9) << c.progress;
        EXPECT_NEAR(stops.end, c.end, 1e-9) << c.progress;
    }
}

TEST(LyricWipePolicy, TheEdgeSnapsToWholePixelsAndFallsOffAcrossThem)
{
    struct Case {
        LyricWipePolicy::Stops stops;
        double width;
        LyricWipePolicy::Edge edge;
    };
    // Each stop is multiplied by the width and rounded: 0.451 * 320 = 144.32 gives 144, and 0.453
    // * 320 = 144.96 gives 145. An end before its start is raised to the start, so 0.2 and 0.1 of
    // 100 give 20 and 20.
    const Case cases[] = {
        {{0, 0.05}, 320, {0, 16}},         {{0.45, 0.55}, 320, {144, 176}},   {{0.95, 1}, 320, {304, 320}},
        {{0.451, 0.551}, 320, {144, 176}}, {{0.453, 0.553}, 320, {145, 177}}, {{0.5, 0.5}, 320, {160, 160}},
        {{0.3, 0.4}, 0, {0, 0}},           {{0.2, 0.1}, 100, {20, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LyricWipePolicy::edgeColumns(c.stops, c.width), c.edge) << c.stops.start << " " << c.width;
    }

    const LyricWipePolicy::Edge edge{10, 14};
    // A column is measured at its centre: column 10 lies 0.5 into an edge 4 wide, so its share is
    // 1 - 0.5 / 4 = 0.875. The edge's end column already has none.
    const double shares[][2] = {{0, 1}, {9, 1}, {10, 0.875}, {11, 0.625}, {13, 0.125}, {14, 0}, {40, 0}};
    for (const auto& [column, share] : shares) {
        EXPECT_DOUBLE_EQ(LyricWipePolicy::edgeShare(edge, int(column)), share) << column;
    }
}

TEST(LyricTextPolicy, ShowsOneBoundedLineAndANoteForNothing)
{
    struct Case {
        QString text;
        QString shown;
    };
    const QString smile = QStringLiteral("\U0001F600");
    // The emoji takes two UTF-16 units, so this string is one unit over the limit and the limit
    // falls between its halves.
    const QString cut = QString(LyricTextPolicy::kMaxCharacters - 1, QLatin1Char('a')) + smile;
    const Case cases[] = {
        {{}, QStringLiteral("\u266A")},
        {QStringLiteral("Hello"), QStringLiteral("Hello")},
        {QStringLiteral("a\tb\nc\rd\u001B[0me\u2028f"), QStringLiteral("a b c d [0me f")},
        // A surrogate pair that would straddle the cut goes whole.
        {cut, QString(LyricTextPolicy::kMaxCharacters - 1, QLatin1Char('a')) + QStringLiteral("\u2026")},
        {QString(LyricTextPolicy::kMaxCharacters, QLatin1Char('b')),
         QString(LyricTextPolicy::kMaxCharacters, QLatin1Char('b'))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LyricTextPolicy::displayText(c.text), c.shown) << c.text.left(20).toStdString();
    }
    const QString huge(100 * 1024, QLatin1Char('x'));
    const QString shown = LyricTextPolicy::displayText(huge);
    // The ellipsis comes on top of the limit, hence one more character.
    EXPECT_EQ(shown.size(), LyricTextPolicy::kMaxCharacters + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}
