/*
 * Checks the notch's size arithmetic, its text measuring and its choice of screen against fixed
 * numbers, without a real font or display. Widths come from an injected measure into
 * NotchTextWidths, which cleans and remembers titles and hands out a NotchGeometry; the geometry
 * then gives a shape size and a window size for each state. In the tables the window equals the
 * shape when collapsed and is 28 points wider and 14 higher in the lyric and expanded states. The
 * screen test stands apart and looks at panels only.
 */
#include "ui/notch/NotchGeometry.h"
#include "ui/notch/NotchScreen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace larkspin;

namespace {

// Every text measures 7 points per character, so widths are known exactly.
NotchTextWidths sevenPerCharacter()
{
    return NotchTextWidths([](const QString& text, const MarqueeFont&) { return 7.0 * double(text.size()); });
}

// The title width is given directly and has no link to the text "Song", so a case can ask for a
// 400-point title without measuring one.
NotchGeometry geometry(double notchWidth, double inset, bool artwork, double titleWidth = 100)
{
    NotchGeometry g;
    g.notchWidth = notchWidth;
    g.notchInset = inset;
    g.showArtwork = artwork;
    g.title = QStringLiteral("Song");
    g.titleWidth = titleWidth;
    return g;
}

} // namespace

TEST(NotchGeometry, SizesWithAndWithoutHousing)
{
    struct Case {
        const char* name;
        NotchGeometry g;
        NotchState state;
        QSizeF shape;
        QSizeF window;
    };
    NotchGeometry housingNoMeasure = geometry(200, 32, true);
    NotchGeometry measuredNarrow = geometry(100, 0, true);
    // A measured content of 180 is less than the narrowest lane, so the table's last row still
    // expects 240.
    measuredNarrow.lyricContentWidth = 180;
    // Without the two lyric flags this title, counted as 150, would give 42 + 150 + 37 = 229; the
    // table expects 140.
    NotchGeometry lyricShowing = geometry(0, 0, true, 400);
    lyricShowing.showLyrics = true;
    lyricShowing.hasLyric = true;
    const Case cases[] = {
        // A short title: the band's minimum width.
        {"bare collapsed, narrow title", geometry(0, 0, false, 12), NotchState::collapsed, {140, 24}, {140, 24}},
        // 42 + 100 + 37 = 179 with artwork.
        {"bare collapsed, artwork", geometry(0, 0, true, 100), NotchState::collapsed, {179, 24}, {179, 24}},
        // A wide title counts as 150: 14 + 150 + 37.
        {"bare collapsed, wide title", geometry(0, 0, false, 400), NotchState::collapsed, {201, 24}, {201, 24}},
        // With a lyric ribbon the collapsed band does not widen for the title.
        {"collapsed under a ribbon", lyricShowing, NotchState::collapsed, {140, 24}, {140, 24}},
        {"bare lyric", geometry(0, 0, true), NotchState::lyric, {240, 38}, {268, 52}},
        {"bare expanded, no artwork", geometry(0, 0, false), NotchState::expanded, {254, 56}, {282, 70}},
        {"bare expanded, artwork", geometry(0, 0, true), NotchState::expanded, {330, 56}, {358, 70}},
        // A 200-point housing: the lane caps at 420.
        {"housing lyric", housingNoMeasure, NotchState::lyric, {420, 70}, {448, 84}},
        {"housing collapsed", housingNoMeasure, NotchState::collapsed, {200, 56}, {200, 56}},
        {"measured lane", measuredNarrow, NotchState::lyric, {240, 38}, {268, 52}},
    };
    for (const Case& c : cases) {
        // A housing's inset of 32 is added to the bare heights: 32 + 24 = 56 collapsed, 32 + 38 =
        // 70 with a lyric.
        EXPECT_EQ(c.g.shapeSize(c.state), c.shape) << c.name;
        EXPECT_EQ(c.g.windowSize(c.state), c.window) << c.name;
    }
    // The 420-point lane less 85 points of margins leaves 335; the bare lane below leaves 240 - 85
    // = 155.
    EXPECT_EQ(housingNoMeasure.lyricTextWidth(), 335);
    // The text never gets narrower than 120.
    EXPECT_EQ(geometry(0, 0, true).lyricTextWidth(), 155);
}

TEST(NotchGeometry, ExpandedWindowUnderAHousingIsNeverNarrowerThanTheLyricLane)
{
    // Under a housing the lane (housing + 240, 420 at most) outgrows the
    // expanded pill until the housing is about 300 points wide, and the
    // window, which carries the lyric ribbon too, keeps to the lane.
    struct Case {
        double housing;
        bool artwork;
        double pill;
        double lane;
        double window;
    };
    const Case cases[] = {
        {100, true, 330, 340, 368},  {100, false, 254, 340, 368}, {150, true, 330, 390, 418},
        {150, false, 264, 390, 418}, {200, true, 330, 420, 448},  {200, false, 314, 420, 448},
        {300, true, 414, 420, 448},  {300, false, 414, 420, 448}, {320, true, 434, 420, 462},
    };
    for (const Case& c : cases) {
        // The expected pill is the housing plus 114, but at least 330 with artwork and 254
        // without: a housing of 150 gives 264 or 330. It passes the 420 lane only above 306, so in
        // the 320 row the pill sets the window, 434 + 28 = 462.
        const NotchGeometry g = geometry(c.housing, 32, c.artwork);
        const std::string name = std::to_string(int(c.housing)) + (c.artwork ? " with artwork" : " without artwork");
        EXPECT_EQ(g.shapeSize(NotchState::expanded), QSizeF(c.pill, 88)) << name;
        EXPECT_EQ(g.lane(), c.lane) << name;
        EXPECT_EQ(g.windowSize(NotchState::expanded), QSizeF(c.window, 102)) << name;
        EXPECT_GE(g.windowSize(NotchState::expanded).width(), g.lane() + NotchGeometry::windowMargin) << name;
    }
}

TEST(NotchGeometry, CornersAreSquareOnlyUnderAHousing)
{
    const NotchGeometry bare = geometry(0, 0, true);
    const NotchGeometry housing = geometry(200, 32, true);
    for (NotchState s : {NotchState::collapsed, NotchState::lyric, NotchState::expanded}) {
        EXPECT_EQ(bare.topRadius(s), bare.cornerRadius(s));
        EXPECT_EQ(housing.topRadius(s), 0);
    }
    EXPECT_EQ(bare.cornerRadius(NotchState::lyric), 16);
}

TEST(NotchGeometry, StatesFromIntegers)
{
    EXPECT_EQ(notchStateFromInt(1), NotchState::lyric);
    // Numbers outside the range give nullopt and are not clamped to the nearest state.
    EXPECT_EQ(notchStateFromInt(3), std::nullopt);
    EXPECT_EQ(notchStateFromInt(-1), std::nullopt);
    EXPECT_LT(NotchState::collapsed, NotchState::expanded);
}

TEST(NotchTextWidths, LaneIsTheNinetiethPercentilePlusMargins)
{
    const NotchTextWidths widths = sevenPerCharacter();
    // No lines give 0, without the margins, which are otherwise 50 or, with the flag set, 85.
    EXPECT_EQ(widths.laneContentWidth({}, true), 0);
    EXPECT_EQ(widths.laneContentWidth({QStringLiteral("abc")}, false), 21 + 50);
    EXPECT_EQ(widths.laneContentWidth({QStringLiteral("abc")}, true), 21 + 85);
    // Ten lines of 1…10 characters: index round(8.1) = 8, the 9th smallest.
    QStringList ten;
    // Longest first, so the result depends on sorting: unsorted, index 8 would be the
    // two-character line, 14 + 50 = 64 instead of 63 + 50 = 113.
    for (int i = 10; i >= 1; --i) {
        ten.append(QString(i, QLatin1Char('x')));
    }
    EXPECT_EQ(widths.laneContentWidth(ten, false), 9 * 7 + 50);
    // Eleven lines: index round(9.0) = 9, the 10th smallest.
    ten.append(QString(11, QLatin1Char('x')));
    EXPECT_EQ(widths.laneContentWidth(ten, false), 10 * 7 + 50);
}

TEST(NotchTextWidths, TitlesAreCleanedAndMeasuredOnceUntilTheyChange)
{
    NotchTextWidths widths = sevenPerCharacter();
    EXPECT_EQ(widths.cleanedTitle(QStringLiteral("  \n Song \n")), QStringLiteral("Song"));
    EXPECT_EQ(widths.cleanedTitle(QStringLiteral("  \n Song \n")), QStringLiteral("Song"));
    EXPECT_EQ(widths.cleanCount(), 1);
    EXPECT_EQ(widths.titleNaturalWidth({}), 0);
    EXPECT_EQ(widths.titleNaturalWidth(QStringLiteral("Song")), 28);
    EXPECT_EQ(widths.titleNaturalWidth(QStringLiteral("Song")), 28);
    // Three calls, one measurement: the empty title gives 0 unmeasured and the repeated one is
    // remembered. The count is read before geometry() below needs a width for another text.
    EXPECT_EQ(widths.measureCount(), 1);
    // An empty title is laid out as the product's name.
    const NotchGeometry g = widths.geometry(0, 0, false, false, false, 0, QString());
    EXPECT_EQ(g.displayTitle(), QStringLiteral("Larkspin"));
    EXPECT_EQ(g.titleWidth, 56);
}

TEST(NotchTextWidths, HostileTextsGiveFiniteSizes)
{
    NotchTextWidths real = sevenPerCharacter();
    // U+202E is the invisible right-to-left override. The second text mixes control characters
    // with 50,000 letters, 350,000 points by this measure.
    const QString huge(100'000, QChar(0x202E));
    const QString controls = QStringLiteral("\u0007\u200F\t\r") + QString(50'000, QLatin1Char('W'));
    for (const QString& title : {huge, controls, QString()}) {
        const NotchGeometry g = real.geometry(0, 0, true, true, false, real.laneContentWidth({title}, true), title);
        for (NotchState s : {NotchState::collapsed, NotchState::lyric, NotchState::expanded}) {
            EXPECT_TRUE(std::isfinite(g.windowSize(s).width()));
            EXPECT_LE(g.windowSize(s).width(), NotchGeometry::maximumLane + NotchGeometry::windowMargin);
        }
    }
    // A measure that fails counts as no width.
    NotchTextWidths broken([](const QString&, const MarqueeFont&) { return std::nan(""); });
    // NaN equals nothing, not even itself, so this passes only if the failed measure became a real
    // 0.
    EXPECT_EQ(broken.titleNaturalWidth(QStringLiteral("x")), 0);
}

TEST(NotchScreen, TheFirstScreenWithATopPanelGetsTheNotch)
{
    // Each screen is its full rectangle and the part that panels leave free. The top panel's
    // height is the gap between their tops, so bottomPanel, 30 points shorter but starting at 0,
    // has none.
    const NotchScreen bare{{0, 0, 1440, 900}, {0, 0, 1440, 900}};
    const NotchScreen panelled{{1440, 0, 1920, 1080}, {1440, 24, 1920, 1056}};
    const NotchScreen bottomPanel{{0, 0, 1440, 900}, {0, 0, 1440, 870}};
    EXPECT_EQ(notchScreen({bare, panelled}), panelled);
    EXPECT_EQ(notchScreen({bottomPanel, bare}), bottomPanel);
    EXPECT_EQ(notchScreen({}), std::nullopt);
    const NotchScreen gone{{0, 0, 0, 0}, {0, 0, 0, 0}};
    // A screen without any size is passed over, and a list of nothing else counts as an empty one.
    EXPECT_EQ(notchScreen({gone, bare}), bare);
    EXPECT_EQ(notchScreen({gone}), std::nullopt);
    EXPECT_EQ(panelled.topPanelHeight(), 24);
    EXPECT_EQ(bottomPanel.topPanelHeight(), 0);
}
