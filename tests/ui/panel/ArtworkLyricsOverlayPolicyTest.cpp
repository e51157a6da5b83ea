/*
 * Tables of inputs and expected results pin down the rules of the lyrics overlay: what shows, how
 * each row looks, where a click seeks and how the list scrolls. The functions are called directly
 * with plain values, so no window, engine or clock is needed and no test depends on another. Each
 * table row is checked with non-fatal expectations, so one failing case is reported with its name
 * or inputs and the rest still run.
 */
#include "ui/panel/ArtworkLyricsOverlayPolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
namespace O = larkspin::ArtworkLyricsOverlayPolicy;

namespace {

const QString kFinding = QStringLiteral("Finding lyrics");
const QString kNoLyrics = QStringLiteral("No lyrics for this song.");

// The order of precedence is a present status line, then a line count above zero, then a sentence
// chosen by the lyrics status. So 3 lines with status loading still show the lines, and only 0
// lines with loading give kFinding. Every other status without lines gives kNoLyrics.
TEST(ArtworkLyricsOverlayPolicy, AStatusLineWinsThenTheLinesThenASentenceOfItsOwn)
{
    // Holds no value, unlike the QString() in the second row, which converts to an optional
    // holding an empty string. Swapping one for the other changes the case under test.
    const std::optional<QString> none;
    const struct {
        const char* name;
        std::optional<QString> statusLine;
        qsizetype lines;
        LyricsStatus status;
        O::Content expected;
    } cases[] = {
        {"status over lines", QStringLiteral("Spotify is not running"), 12, LyricsStatus::success,
         {false, QStringLiteral("Spotify is not running")}},
        {"an empty status line still wins", QString(), 12, LyricsStatus::success, {false, QString()}},
        {"status while loading", QStringLiteral("Open YouTube"), 0, LyricsStatus::loading,
         {false, QStringLiteral("Open YouTube")}},
        {"lines", none, 3, LyricsStatus::success, {true, QString()}},
        {"lines kept while the next song loads", none, 3, LyricsStatus::loading, {true, QString()}},
        {"loading without lines", none, 0, LyricsStatus::loading, {false, kFinding}},
        {"success without lines", none, 0, LyricsStatus::success, {false, kNoLyrics}},
        {"not found", none, 0, LyricsStatus::notFound, {false, kNoLyrics}},
        {"error", none, 0, LyricsStatus::error, {false, kNoLyrics}},
        {"idle", none, 0, LyricsStatus::idle, {false, kNoLyrics}},
    };
    for (const auto& c : cases) {
        const O::Content got = O::content(c.statusLine, c.lines, c.status);
        EXPECT_EQ(got.showsLines, c.expected.showsLines) << c.name;
        // QString's == treats null and empty as equal, so a result with lines may carry either.
        EXPECT_EQ(got.sentence, c.expected.sentence) << c.name;
        // An empty status line is still present: it is not "no status".
        if (c.statusLine) {
            EXPECT_FALSE(got.showsLines) << c.name;
        }
    }
}

TEST(ArtworkLyricsOverlayPolicy, RowsFadeAndShrinkByTheirDistanceFromTheActiveLine)
{
    using F = O::RowForm;
    const struct {
        const char* name;
        bool synced;
        qsizetype index;
        qsizetype active;
        O::RowStyle expected;
    } cases[] = {
        {"unsynced reads evenly", false, 0, 0, {F::plain, 0.82, 1.0}},
        {"unsynced far line", false, 7, 0, {F::plain, 0.82, 1.0}},
        {"unsynced with no active line", false, 0, -1, {F::plain, 0.82, 1.0}},
        {"active", true, 4, 4, {F::wipe, 1.0, 1.0}},
        {"one before", true, 3, 4, {F::plain, 0.55, 0.86}},
        {"one after", true, 5, 4, {F::plain, 0.55, 0.86}},
        {"two after", true, 6, 4, {F::plain, 0.3, 0.82}},
        {"far before", true, 0, 40, {F::plain, 0.3, 0.82}},
        {"before the first line, line 0 is nearest", true, 0, -1, {F::plain, 0.55, 0.86}},
        {"before the first line, line 1", true, 1, -1, {F::plain, 0.3, 0.82}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(O::rowStyle(c.synced, c.index, c.active), c.expected) << c.name;
    }
}

// A synced time that is negative or not finite becomes 0. Clamping with a lower bound alone would
// not do, as infinity would pass through.
TEST(ArtworkLyricsOverlayPolicy, OnlySyncedLinesSeekAndNeverBeforeTheStart)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        bool synced;
        double time;
        std::optional<double> expected;
    } cases[] = {
        {"a synced line", true, 12.5, 12.5},
        {"the start", true, 0, 0.0},
        {"before the start", true, -0.4, 0.0},
        {"not a number", true, nan, 0.0},
        {"infinite", true, inf, 0.0},
        {"unsynced", false, 12.5, std::nullopt},
        {"unsynced before the start", false, -3, std::nullopt},
    };
    for (const auto& c : cases) {
        // Compares optionals, so "no seek" (nullopt) stays distinct from "seek to the start"
        // (0.0).
        EXPECT_EQ(O::seekTime(c.synced, c.time), c.expected) << c.name;
    }
}

// The active index must lie from 0 to count - 1 for the list to move. Reduce motion only picks how
// it moves: with no lines the answer is none even when it is on.
TEST(ArtworkLyricsOverlayPolicy, TheListFollowsOnlyAnActiveLineItHolds)
{
    using S = O::Scroll;
    const struct {
        const char* name;
        qsizetype active;
        qsizetype count;
        bool reduceMotion;
        S expected;
    } cases[] = {
        {"a line", 3, 10, false, S::spring},
        {"the first line", 0, 10, false, S::spring},
        {"the last line", 9, 10, false, S::spring},
        {"reduce motion", 3, 10, true, S::instant},
        {"back before the first line", -1, 10, false, S::none},
        {"past the lines", 10, 10, false, S::none},
        {"no lines", 0, 0, true, S::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(O::scrollOnActiveChange(c.active, c.count, c.reduceMotion), c.expected) << c.name;
    }
}

// In a height of 200 the band is 24 points, so y = 12 gives 12 / 24 = 0.5, and so does 188, 12
// points from the bottom. Outside the view the fade stays at 0. A NaN position hides the row,
// while a zero or NaN height leaves it fully visible.
TEST(ArtworkLyricsOverlayPolicy, RowsFadeOutOverTheTopAndBottomTwelvePercent)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double y;
        double height;
        double expected;
    } cases[] = {
        {0, 200, 0},       {12, 200, 0.5},   {24, 200, 1},     {100, 200, 1}, {176, 200, 1},
        {188, 200, 0.5},   {200, 200, 0},    {-30, 200, 0},    {260, 200, 0}, {nan, 200, 0},
        {50, 0, 1},        {50, nan, 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(O::edgeFade(c.y, c.height), c.expected) << c.y << " in " << c.height;
    }
}

// The lyrics pane's list fades over a band of its own, 15 %.
TEST(ArtworkLyricsOverlayPolicy, RowsFadeOverTheBandTheyAreGiven)
{
    // At height 200 a band of 0.15 is 30 points, so y = 24 gives 0.8 where the default band
    // already gives 1. A zero or negative band means no fade.
    const struct {
        double y;
        double band;
        double expected;
    } cases[] = {
        {15, 0.15, 0.5}, {30, 0.15, 1}, {185, 0.15, 0.5}, {24, 0.15, 0.8}, {0, 0.15, 0}, {10, 0, 1}, {10, -1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(O::edgeFade(c.y, 200, c.band), c.expected) << c.y << " over " << c.band;
    }
}

TEST(ArtworkLyricsOverlayPolicy, ARowIsCentredAsNearTheMiddleAsTheContentAllows)
{
    // A 286-point view over content from -110, 2,000 points high.
    const struct {
        const char* name;
        double rowY;
        double rowHeight;
        // The row's middle minus half the view, 143, held between -110 and -110 + 2000 - 286 =
        // 1604. The first row would want 0 + 10 - 143 = -133 and stops at -110; the last would
        // want 1737 and stops at 1604.
        double expected;
    } cases[] = {
        {"in the middle of the content", 900, 20, 900 + 10 - 143},
        {"the first row: the top holds", 0, 20, -110},
        {"the last row: the bottom holds", 1870, 20, -110 + 2000 - 286},
        {"a tall row", 900, 100, 900 + 50 - 143},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(O::centredContentY(c.rowY, c.rowHeight, 286, -110, 2000), c.expected) << c.name;
    }
    // Here the lower end, -110 + 200 - 286 = -196, lies above the top of the content, so the
    // limits cross and the top must win. std::clamp with crossed limits is undefined.
    EXPECT_DOUBLE_EQ(O::centredContentY(10, 20, 286, -110, 200), -110) << "content shorter than the view";
}

// Unlike a change of active line, opening needs some row whenever there is one, so an index out of
// range is pulled to the nearest end: -1 of 5 gives 0 and 7 of 5 gives 4.
TEST(ArtworkLyricsOverlayPolicy, TheListOpensOnTheActiveLineElseTheFirst)
{
    const struct {
        qsizetype active;
        qsizetype count;
        std::optional<qsizetype> expected;
    } cases[] = {
        {-1, 5, 0}, {0, 5, 0}, {3, 5, 3}, {7, 5, 4}, {-1, 0, std::nullopt}, {2, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(O::firstAppearanceRow(c.active, c.count), c.expected) << c.active << " of " << c.count;
    }
}

TEST(ArtworkLyricsOverlayPolicy, EmptyLinesShowAnEllipsisAndSongsWithoutAKeyAreNone)
{
    EXPECT_EQ(O::displayText(QString()), QString(QChar(0x2026)));
    // Only a string of length zero gets the ellipsis; blank text is kept.
    EXPECT_EQ(O::displayText(QStringLiteral(" ")), QStringLiteral(" "));
    EXPECT_EQ(O::displayText(QStringLiteral("la la")), QStringLiteral("la la"));
    // Tabs and line breaks each turn into one space, so the text holds no break of its own.
    EXPECT_EQ(O::displayText(QStringLiteral("a\tb\nc")), QStringLiteral("a b c"));
    // 1,000 characters are kept and the ellipsis adds one.
    EXPECT_EQ(O::displayText(QString(100'000, QLatin1Char('x'))).size(), 1001) << "cut, with an ellipsis";
    EXPECT_EQ(O::identity(std::nullopt), QStringLiteral("none"));
    EXPECT_EQ(O::identity(QStringLiteral("song|band")), QStringLiteral("song|band"));
    EXPECT_EQ(O::identity(QString()), QString()) << "an empty key is still a key";
}

} // namespace
