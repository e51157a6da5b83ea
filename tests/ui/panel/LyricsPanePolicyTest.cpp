/*
 * Checks the pure rules behind the lyrics pane: time text, the position shown, cover and names,
 * the choice of content, preview rows, scrolling, tap targets, offset keys and labels, and when
 * the transport buttons are disabled. Most tests run a table of inputs and expected results
 * through one or two functions and print the inputs when a row fails. No engine, player or clock
 * is involved, so the tests share no state and can run in any order. The tables lean on the edges:
 * values that are not numbers, indexes outside the list, blank text and both sides of each limit.
 */
#include "ui/panel/LyricsPanePolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;
namespace LP = larkspin::LyricsPanePolicy;

namespace {

constexpr double kPaneNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPaneInfinity = std::numeric_limits<double>::infinity();

// Builds lines with ids "0", "1" and so on in the order given. Times are neither sorted nor
// checked, so a test can pass a negative start or one that is not a number.
QList<LyricLine> paneLines(std::initializer_list<std::pair<double, const char*>> lines)
{
    QList<LyricLine> out;
    int id = 0;
    for (const auto& [time, text] : lines) {
        out.append(LyricLine{QString::number(id++), time, QString::fromUtf8(text), std::nullopt, std::nullopt});
    }
    return out;
}

TEST(LyricsPanePolicy, FormatsMinutesAndSecondsWithoutHours)
{
    // Seconds are floored, not rounded, so 59.9 reads 0:59, and minutes run on past an hour: 3725
    // s is 62 times 60 plus 5, or 62:05. Negative and non-finite input reads 0:00.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {-3, "0:00"},
        {-0.0, "0:00"},
        {kPaneNaN, "0:00"},
        {kPaneInfinity, "0:00"},
        {-kPaneInfinity, "0:00"},
        {0.99, "0:00"},
        {59.9, "0:59"},
        {60, "1:00"},
        {200, "3:20"},
        {3725, "62:05"},
        // The largest double below 2^63 still has a whole-second floor.
        {9223372036854774784.0, "153722867280912913:04"},
        // From 2^63 on the floor no longer fits a signed 64-bit number.
        {9223372036854775808.0, "0:00"},
        {1e300, "0:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LP::formatTime(c.seconds).toStdString(), c.text) << c.seconds;
    }
}

TEST(LyricsPanePolicy, ShownPositionPrefersTheDragThenTheTargetThenThePlayer)
{
    // Drag is a fraction of the track, while position and target are seconds. With 200 s, a drag
    // of 0.3 shows 60 even though a target of 120 is pending. The result is held to the track, so
    // a drag of 1.7 shows 200. A drag that is not a number shows 0 and does not fall back to the
    // player's 50.
    const struct {
        double position;
        double duration;
        std::optional<double> drag;
        std::optional<double> target;
        double shown;
        double progress;
    } cases[] = {
        {50, 200, std::nullopt, std::nullopt, 50, 0.25},
        // Held inside the track.
        {250, 200, std::nullopt, std::nullopt, 200, 1.0},
        {-4, 200, std::nullopt, std::nullopt, 0, 0},
        {kPaneNaN, 200, std::nullopt, std::nullopt, 0, 0},
        // No duration: nothing moves.
        {30, 0, std::nullopt, std::nullopt, 0, 0},
        {30, -5, std::nullopt, std::nullopt, 0, 0},
        // A drag wins over a pending target.
        {50, 200, 0.3, 120.0, 60, 0.3},
        {50, 200, std::nullopt, 120.0, 120, 0.6},
        {50, 200, 1.7, std::nullopt, 200, 1.0},
        {50, 200, kPaneNaN, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        const double shown = LP::displayPosition(c.position, c.duration, c.drag, c.target);
        EXPECT_DOUBLE_EQ(shown, c.shown) << c.position << " of " << c.duration;
        // The progress is taken from the position just computed, so the bar and the time text
        // cannot disagree: 120 of 200 gives 0.6.
        EXPECT_DOUBLE_EQ(LP::seekProgress(shown, c.duration), c.progress) << c.position << " of " << c.duration;
    }
    EXPECT_EQ(LP::formatTime(LP::displayPosition(250, 200, {}, {})), QStringLiteral("3:20"));
    // An infinite duration counts as none, so the bar stays at 0.
    EXPECT_DOUBLE_EQ(LP::seekProgress(10, kPaneInfinity), 0);
    // A report confirms from either side of the target, and a distance of exactly 1 s still
    // counts; 1.01 s does not.
    EXPECT_TRUE(LP::confirmsTarget(59, 60));
    EXPECT_TRUE(LP::confirmsTarget(61, 60));
    EXPECT_FALSE(LP::confirmsTarget(61.01, 60));
    EXPECT_FALSE(LP::confirmsTarget(kPaneNaN, 60));
}

TEST(LyricsPanePolicy, TopBarFallsBackToTheVideoThumbnailAndPlainNames)
{
    const QString video = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    const QString thumb = QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    // An address with content is trimmed and wins. A blank one gives way to the thumbnail of the
    // video in the page address, and without a video it comes back as it was. The id column
    // follows the page address alone, so the first row has an id although its own cover is used.
    const struct {
        const char* artURL;
        QString url;
        QString cover;
        QString id;
    } cases[] = {
        {"https://a/cover.jpg", video, QStringLiteral("https://a/cover.jpg"), QStringLiteral("dQw4w9WgXcQ")},
        {"  file:///c/x.png\n", QString(), QStringLiteral("file:///c/x.png"), QString()},
        {"", video, thumb, QStringLiteral("dQw4w9WgXcQ")},
        {"   ", video, thumb, QStringLiteral("dQw4w9WgXcQ")},
        {"\n", QStringLiteral("https://youtu.be/dQw4w9WgXcQ"), thumb, QStringLiteral("dQw4w9WgXcQ")},
        // No video: the blank address itself, untrimmed.
        {"  ", QStringLiteral("file:///music/a.flac"), QStringLiteral("  "), QString()},
        {"", QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        PlayerState state;
        state.artURL = QString::fromUtf8(c.artURL);
        state.url = c.url;
        EXPECT_EQ(LP::lyricsCoverURL(state), c.cover) << c.artURL << " " << c.url.toStdString();
        EXPECT_EQ(LP::currentVideoID(state), c.id) << c.url.toStdString();
        // The thumbnail depends on the video id and not on the artwork, so it is also expected for
        // the row that has a cover.
        EXPECT_EQ(LP::lyricsThumbURL(state), c.id.isEmpty() ? QString() : thumb);
    }

    // Surrounding whitespace, tabs and line breaks are cut before the test for emptiness, so a
    // name made of spaces gets the same fallback as a missing one.
    const struct {
        const char* track;
        const char* artist;
        const char* title;
        const char* artistLine;
    } names[] = {
        {"Song", "Band", "Song", "Band"},
        {"  Song \n", "\tBand ", "Song", "Band"},
        {"   ", "  ", "Larkspin", "Unknown artist"},
        {"", "", "Larkspin", "Unknown artist"},
    };
    for (const auto& c : names) {
        PlayerState state;
        state.track = QString::fromUtf8(c.track);
        state.artist = QString::fromUtf8(c.artist);
        EXPECT_EQ(LP::songTitle(state).toStdString(), c.title);
        EXPECT_EQ(LP::artistName(state).toStdString(), c.artistLine);
    }
}

TEST(LyricsPanePolicy, ContentFollowsTheStatusAndThePresentation)
{
    // The expanded flag matters on success alone, where it picks the list over the preview. Idle
    // shares the loading content, so an engine that has not started yet does not show a failure.
    const struct {
        LyricsStatus status;
        bool expanded;
        LP::Content content;
    } cases[] = {
        {LyricsStatus::idle, false, LP::Content::loading},
        {LyricsStatus::loading, true, LP::Content::loading},
        {LyricsStatus::error, true, LP::Content::failure},
        {LyricsStatus::notFound, false, LP::Content::notFound},
        {LyricsStatus::success, false, LP::Content::preview},
        {LyricsStatus::success, true, LP::Content::list},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LP::content(c.status, c.expanded), c.content) << toString(c.status).toStdString();
    }
}

TEST(LyricsPanePolicy, PreviewShowsTheNeighboursOfTheActiveLine)
{
    const QList<LyricLine> lines = paneLines({{1, "A"}, {2, "B"}, {3, "C"}});
    // The rows are simply the active index minus one, itself and plus one, with no clamping: -1
    // gives -2, -1 and 0. Indexes outside the list are legal here because lineText() answers them
    // with an empty string.
    const struct {
        qint64 active;
        LP::PreviewRows rows;
        const char* previous;
        const char* current;
        const char* next;
    } cases[] = {
        {-1, {-2, -1, 0}, "", "", "A"},
        {0, {-1, 0, 1}, "", "A", "B"},
        {1, {0, 1, 2}, "A", "B", "C"},
        {2, {1, 2, 3}, "B", "C", ""},
    };
    for (const auto& c : cases) {
        const LP::PreviewRows rows = LP::previewRows(c.active);
        EXPECT_EQ(rows, c.rows) << c.active;
        EXPECT_EQ(LP::lineText(lines, rows.previous).toStdString(), c.previous) << c.active;
        EXPECT_EQ(LP::lineText(lines, rows.active).toStdString(), c.current) << c.active;
        EXPECT_EQ(LP::lineText(lines, rows.next).toStdString(), c.next) << c.active;
    }
    // Only the next row of a preview before the first line seeks anywhere.
    const LP::PreviewRows before = LP::previewRows(-1);
    EXPECT_FALSE(LP::lineSeekTarget(lines, true, before.previous));
    EXPECT_FALSE(LP::lineSeekTarget(lines, true, before.active));
    EXPECT_EQ(LP::lineSeekTarget(lines, true, before.next), 1.0);
    // After the last line the next row is index 3 of three lines, which has no text and no target.
    EXPECT_FALSE(LP::lineSeekTarget(lines, true, LP::previewRows(2).next));
}

TEST(LyricsPanePolicy, ListScrollsSmallStepsWithTheSpringAndJumpsOtherwise)
{
    // Up to two rows in either direction glide and three jump. Coming from -1, where no line was
    // active, jumps even to the neighbouring row 0, and reduced motion turns a glide into a jump.
    // Without a new active line, or with the same one, the list stays put.
    const struct {
        qint64 from;
        qint64 to;
        bool reduceMotion;
        LP::Scroll scroll;
    } cases[] = {
        {4, 5, false, LP::Scroll::spring},
        {4, 6, false, LP::Scroll::spring},
        {6, 4, false, LP::Scroll::spring},
        {4, 7, false, LP::Scroll::atOnce},
        {7, 4, false, LP::Scroll::atOnce},
        {-1, 0, false, LP::Scroll::atOnce},
        {4, 5, true, LP::Scroll::atOnce},
        {4, -1, false, LP::Scroll::none},
        {4, 4, false, LP::Scroll::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LP::scrollOnActiveChange(c.from, c.to, c.reduceMotion), c.scroll)
            << c.from << "->" << c.to << " reduce " << c.reduceMotion;
    }
    // With no active line the list rests at its top, since -1 is no row to scroll to.
    EXPECT_EQ(LP::restingScrollTarget(-1), 0);
    EXPECT_EQ(LP::restingScrollTarget(7), 7);
}

TEST(LyricsPanePolicy, TapSeeksToTheLinesOwnStartOnlyWhenSynced)
{
    const QList<LyricLine> lines = paneLines({{-2, "intro"}, {83.4, "A"}, {kPaneNaN, "broken"}});
    // A start before zero is held to 0, so the intro at -2 s can still be tapped. A start that is
    // not a number, an index equal to the line count and a negative index give no target. The last
    // row has a valid index and start and is refused just for being unsynced.
    const struct {
        bool synced;
        qint64 index;
        std::optional<double> target;
    } cases[] = {
        {true, 1, 83.4},
        {true, 0, 0.0},
        {true, 2, std::nullopt},
        {true, 3, std::nullopt},
        {true, -1, std::nullopt},
        {false, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LP::lineSeekTarget(lines, c.synced, c.index), c.target) << c.index << " synced " << c.synced;
    }
}

TEST(LyricsPanePolicy, OffsetKeysAndLabel)
{
    // The whole text of the key event has to match, so "gh" does nothing although both letters are
    // keys. A blocked key does nothing even when its letter is valid.
    const struct {
        const char* text;
        bool blocked;
        LP::OffsetKey key;
    } keys[] = {
        {"g", false, LP::OffsetKey::earlier},
        {"G", false, LP::OffsetKey::earlier}, // Caps Lock
        {"h", false, LP::OffsetKey::later},
        {"H", false, LP::OffsetKey::later},
        {"0", false, LP::OffsetKey::reset},
        {"r", false, LP::OffsetKey::reset},
        {"R", false, LP::OffsetKey::reset},
        {"h", true, LP::OffsetKey::none},
        {"gh", false, LP::OffsetKey::none},
        {"", false, LP::OffsetKey::none},
        {"j", false, LP::OffsetKey::none},
        {" ", false, LP::OffsetKey::none},
    };
    for (const auto& c : keys) {
        EXPECT_EQ(LP::offsetKey(QString::fromUtf8(c.text), c.blocked), c.key) << c.text << " " << c.blocked;
    }

    // The offset is rounded to tenths before the sign is judged, so 0.04 and -0.049 read as in
    // sync rather than as a signed zero. -0.30000000000000004 is what three steps of -0.1 add up
    // to in floating point and must still read -0.3.
    const struct {
        double offset;
        const char* label;
    } labels[] = {
        {0, "In sync"},
        {0.04, "In sync"},
        {-0.049, "In sync"},
        {kPaneNaN, "In sync"},
        {0.1, "Lyrics +0.1s \u00b7 later"},
        {0.3, "Lyrics +0.3s \u00b7 later"},
        {-0.1, "Lyrics -0.1s \u00b7 earlier"},
        {-0.30000000000000004, "Lyrics -0.3s \u00b7 earlier"},
        {-1.2, "Lyrics -1.2s \u00b7 earlier"},
        {5, "Lyrics +5.0s \u00b7 later"},
    };
    for (const auto& c : labels) {
        EXPECT_EQ(LP::offsetLabel(c.offset).toStdString(), c.label) << c.offset;
    }
}

TEST(LyricsPanePolicy, PreviousAndNextWaitOnlyForAYouTubeChangeTheCoordinatorDrives)
{
    // The buttons are disabled when YouTube is both the selected source and the one the
    // coordinator drives, and its track change is either loading or slow. The last two rows keep
    // the loading flag set and change one of the sources, which is enough to leave the buttons
    // enabled.
    const struct {
        PlaybackSource selected;
        PlaybackSource driven;
        bool loading;
        bool softTimedOut;
        bool disabled;
    } cases[] = {
        {PlaybackSource::youtube, PlaybackSource::youtube, true, false, true},
        {PlaybackSource::youtube, PlaybackSource::youtube, false, true, true},
        {PlaybackSource::youtube, PlaybackSource::youtube, false, false, false},
        {PlaybackSource::youtube, PlaybackSource::music, true, false, false},
        {PlaybackSource::music, PlaybackSource::youtube, true, false, false},
    };
    for (const auto& c : cases) {
        // Fresh inputs for each case, so no flag carries over from the row before. The flags are
        // written to the YouTube entry even when another source is selected, which shows that they
        // are ignored there.
        PanelInputs in;
        in.selectedSource = c.selected;
        in.coordinatorSource = c.driven;
        in.sources[PlaybackSource::youtube].trackChangeLoading = c.loading;
        in.sources[PlaybackSource::youtube].trackChangeSlow = c.softTimedOut;
        EXPECT_EQ(LP::transportDisabled(in), c.disabled);
    }
}

} // namespace
