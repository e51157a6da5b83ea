/*
 * Checks the rules of the artwork layout as plain functions of the panel's inputs: when text and
 * corner tools show, how dark the lyrics backdrop gets, where the attribution leads, when the
 * cover drifts and what the log line says. Most tests run a table of cases, and those that need
 * panel inputs start from localSong() and change a few fields. The log test comes last and draws
 * on several of these rules at once, since the line reports text visibility, cover fit and loading
 * state together.
 */
#include "ui/panel/ArtworkLayoutPolicy.h"

#include "logging/LogRedaction.h"
#include "ui/panel/PanelPresentationPolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
namespace A = larkspin::ArtworkLayoutPolicy;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A local song with a square cover on disk.
PanelInputs localSong()
{
    // The cover has both a path and an address, so a case can remove one or both. No loaded aspect
    // is set, which counts as a cover that fills the panel.
    PanelInputs in;
    in.selectedSource = PlaybackSource::localFiles;
    in.layout = PlayerLayout::artwork;
    in.display.track = QStringLiteral("Song");
    in.display.artist = QStringLiteral("Band");
    in.display.refreshURL = QStringLiteral("file:///music/song.flac");
    in.display.artPath = QStringLiteral("/covers/song.jpg");
    in.display.artURL = QStringLiteral("file:///covers/song.jpg");
    return in;
}

TEST(ArtworkLayoutPolicy, TextShowsWithTheControlsOrWhenNothingCoversIt)
{
    // Text is hidden only while a cover fills the panel, no status line is set and the controls
    // are hidden. Each row below the first breaks one of these conditions, except "only a path",
    // where the path alone still counts as a cover.
    const struct {
        const char* name;
        std::function<void(PanelInputs&)> change;
        bool controls;
        bool visible;
    } cases[] = {
        {"cover fills the panel", [](PanelInputs&) {}, false, false},
        {"pointer inside", [](PanelInputs&) {}, true, true},
        {"no cover",
         [](PanelInputs& in) {
             in.display.artPath.clear();
             in.display.artURL.clear();
         },
         false, true},
        {"only a path", [](PanelInputs& in) { in.display.artURL.clear(); }, false, false},
        {"marked without a cover",
         [](PanelInputs& in) {
             // The drivers' marker for a removed cover. The path is not empty, yet it must count
             // as no cover.
             in.display.artPath = QStringLiteral("__LARKSPIN_CLEAR_ART__");
             in.display.artURL.clear();
         },
         false, true},
        {"status line",
         [](PanelInputs& in) { in.statusDisplay = StatusDisplay{.primary = QStringLiteral("Not connected")}; },
         false, true},
        {"fitted cover", [](PanelInputs& in) { in.loadedArtAspect = 1.5; }, false, true},
    };
    for (const auto& c : cases) {
        PanelInputs in = localSong();
        c.change(in);
        EXPECT_EQ(A::textVisible(in, c.controls), c.visible) << c.name;
    }
}

TEST(ArtworkLayoutPolicy, LoadingRowNeedsALoadingTitleWhileMetadataLoads)
{
    // The title must begin with "loading" after trimming, in any case, and metadata must be
    // loading too. "Unloading Zone" contains the word but does not begin with it, and a song
    // really called "Loading" is left alone once its metadata is there.
    const struct {
        const char* title;
        bool metaLoading;
        bool loading;
    } cases[] = {
        {"  LOADING the next song", true, true},
        {"\n\tLoading", true, true},
        {"  LOADING the next song", false, false},
        {"Unloading Zone", true, false},
        {"Song", true, false},
    };
    for (const auto& c : cases) {
        PanelInputs in = localSong();
        in.display.track = QString::fromUtf8(c.title);
        in.display.metaLoading = c.metaLoading;
        EXPECT_EQ(A::showsLoadingStatus(in), c.loading) << c.title << c.metaLoading;
    }
}

TEST(ArtworkLayoutPolicy, CornerToolsFadeWithTheControlsAndGiveWayToLyrics)
{
    // Outside lyrics mode the playlists button stays faintly visible at 0.38 without the controls,
    // while the other tools vanish. In lyrics mode only the close button remains, at 0.72 until
    // the controls show.
    const struct {
        bool controls;
        bool lyricsMode;
        double tool;
        double playlists;
        double close;
    } cases[] = {
        {true, false, 1, 1, 0},
        {false, false, 0, 0.38, 0},
        {true, true, 0, 0, 1},
        {false, true, 0, 0, 0.72},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(A::toolOpacity(c.controls, c.lyricsMode), c.tool) << c.controls << c.lyricsMode;
        EXPECT_EQ(A::playlistsOpacity(c.controls, c.lyricsMode), c.playlists) << c.controls << c.lyricsMode;
        EXPECT_EQ(A::closeOpacity(c.controls, c.lyricsMode), c.close) << c.controls << c.lyricsMode;
    }
}

TEST(ArtworkLayoutPolicy, LyricsDimGrowsWithTheCoversBrightnessUpToItsCap)
{
    // The dim is 0.38 plus 0.55 times the brightness, capped at 0.82. 0.35 gives 0.1925 + 0.38 =
    // 0.5725, 0.8 lands exactly on the cap, and 1 would give 0.93 and is cut back.
    const struct {
        double luma;
        double dim;
    } cases[] = {{0, 0.38}, {0.35, 0.5725}, {0.8, 0.82}, {1, 0.82}};
    for (const auto& c : cases) {
        EXPECT_NEAR(A::lyricsDim(c.luma), c.dim, 1e-12) << c.luma;
    }
}

TEST(ArtworkLayoutPolicy, AttributionPillNeedsFortyPointsAndPrefersTheVideosPage)
{
    // The limits fit half the width less 8: 90 gives 37, too narrow for the pill, and 96 gives 40,
    // just enough. 10 would give -3 and is raised to 0, and a width that is not a number also
    // gives 0.
    const struct {
        double width;
        double limit;
        bool shows;
    } widths[] = {{90, 37, false}, {96, 40, true}, {10, 0, false}, {kNaN, 0, false}};
    for (const auto& c : widths) {
        EXPECT_EQ(A::attributionLimit(c.width), c.limit) << c.width;
        EXPECT_EQ(PanelPresentationPolicy::applePillShows(A::attributionLimit(c.width)), c.shows) << c.width;
    }

    PanelInputs in = localSong();
    // The spaces and the line break around the link must be gone from the result.
    in.display.appleURL = QStringLiteral("  https://music.example.com/album/1 \n");
    const QString video = QStringLiteral("https://music.example.com/album/video");
    // The video's page is known here but no video is showing, so the song's own link stays. It
    // also stays below when a video shows but has no page.
    EXPECT_EQ(A::attributionURL(in, false, video), QStringLiteral("https://music.example.com/album/1"));
    EXPECT_EQ(A::attributionURL(in, true, video), video);
    EXPECT_EQ(A::attributionURL(in, true, QString()), QStringLiteral("https://music.example.com/album/1"));
}

TEST(ArtworkLayoutPolicy, DriftBreathesOnlyWhileMusicPlaysOnTheStillCover)
{
    // The drift needs the artwork layout, music playing, no video over the cover and no reduced
    // motion. An empty answer differs from false: false stops the drift, while the empty one,
    // given for other layouts, leaves it as it is.
    const struct {
        PlayerLayout layout;
        bool rendering;
        bool playing;
        bool reduceMotion;
        std::optional<bool> wanted;
    } cases[] = {
        {PlayerLayout::artwork, false, true, false, true},
        {PlayerLayout::artwork, true, true, false, false},
        {PlayerLayout::artwork, false, false, false, false},
        {PlayerLayout::artwork, false, true, true, false},
        {PlayerLayout::compact, false, true, false, std::nullopt},
        {PlayerLayout::popover, true, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        PanelInputs in = localSong();
        in.layout = c.layout;
        EXPECT_EQ(A::driftWanted(in, c.rendering, c.playing, c.reduceMotion), c.wanted)
            << toString(c.layout).toStdString() << c.rendering << c.playing << c.reduceMotion;
    }
}

TEST(ArtworkLayoutPolicy, LogLineHoldsEveryFieldOnOneLine)
{
    PanelInputs in = localSong();
    in.showMiniSeekbar = true;
    in.display.duration = 213.9;
    in.loadedArtAspect = 1.004;
    // Width and duration are cut to whole numbers, 286.7 to 286 and 213.9 to 213, while the aspect
    // is rounded to two decimals. An aspect of 1.004 is close enough to square not to be fitted,
    // so the text shows here only because the controls do.
    EXPECT_EQ(A::layoutLogLine(in, 286.7, true),
              QStringLiteral("artwork layout: width=286 fit=false aspect=1.00 art=file source=local_files seekbar=true "
                             "textVisible=true controlsVisible=true loadingStatus=false duration=213 title=\"Song\""));

    // A web cover names its host; a wide cover is fitted and keeps its text.
    in.selectedSource = PlaybackSource::subsonic;
    // Only the host of a web address goes into the line; the path is left out.
    in.display.artURL = QStringLiteral("https://covers.example.org/a/b.jpg");
    in.loadedArtAspect = 1.777;
    // A negative duration is logged as 0, as are the width that is not a number below and the
    // infinite duration further down.
    in.display.duration = -4;
    in.showMiniSeekbar = false;
    EXPECT_EQ(A::layoutLogLine(in, kNaN, false),
              QStringLiteral("artwork layout: width=0 fit=true aspect=1.78 art=covers.example.org source=subsonic "
                             "seekbar=false textVisible=true controlsVisible=false loadingStatus=false duration=0 "
                             "title=\"Song\""));

    // No cover (the drivers' clear marker); a title with line breaks and an escape, cut after 40
    // characters, with a character outside the basic plane kept whole.
    in.display.artURL.clear();
    in.display.artPath = QStringLiteral("__LARKSPIN_CLEAR_ART__");
    in.display.duration = kInf;
    // Double quotes become single ones, so a title cannot close its own field. The line breaks and
    // the escape character each become a space, which leaves two spaces before "[2J".
    in.display.track = QStringLiteral("Line \"one\"\nline two\r\x1b[2J") + QString::fromUtf8("\xF0\x9F\x8E\xB5")
        + QStringLiteral(" and a tail that runs well past the cut");
    // 1e300 does not fit an integer, so the width has to be bounded before it is converted. The
    // check below fixes only its first digit and leaves the bound open.
    const QString line = A::layoutLogLine(in, 1e300, false);
    EXPECT_TRUE(line.contains(QStringLiteral(" art=none "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" duration=0 "))) << line.toStdString();
    EXPECT_TRUE(line.startsWith(QStringLiteral("artwork layout: width=1"))) << line.toStdString();
    ASSERT_TRUE(line.endsWith(QLatin1Char('"'))) << line.toStdString();
    // 8 is the length of the searched text, from the leading space to the opening quote;
    // chopped(1) drops the closing quote.
    const QString title = line.mid(line.indexOf(QStringLiteral(" title=\"")) + 8).chopped(1);
    EXPECT_EQ(title, QStringLiteral("Line 'one' line two  [2J") + QString::fromUtf8("\xF0\x9F\x8E\xB5")
                         + QStringLiteral(" and a tail tha"));
    // Counted in code points: the note symbol is one of the 40 but takes two QChars, so size() on
    // the string itself would give 41. Cutting by QChar could split the pair.
    EXPECT_EQ(title.toUcs4().size(), A::logTitleLength);
    // Covers the whole line, not just the title, because a single control character could break
    // the entry or reach a terminal.
    for (const QChar ch : line) {
        EXPECT_NE(ch.category(), QChar::Other_Control) << line.toStdString();
    }
    // The log keeps no word of the title.
    EXPECT_TRUE(LogRedaction::redact(line).endsWith(QStringLiteral(" title=<redacted>")))
        << LogRedaction::redact(line).toStdString();
}

} // namespace
