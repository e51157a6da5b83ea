/*
 * Pins down when `lyricLine` hands out the active lyric's text, and the exact strings that
 * `lyricIdentity` and `laneKey` build from a `LyricsState`. Both tests start from `syncedAt()`,
 * whose two-line state carries the key of `song()`, so state and track context agree until a case
 * breaks one of them. The first test walks a table of such cases; the second changes one state
 * step by step and compares its keys.
 */
#include "app/shell/NotchLyricsPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace P = NotchLyricsPolicy;

namespace {

LyricsTrackContext song()
{
    LyricsTrackContext c;
    c.source = LyricsSource::subsonic;
    c.title = QStringLiteral("Morning");
    c.videoID = QStringLiteral("tr-1");
    return c;
}

// The index is stored unchecked, so a caller can pass -1 or 2, both outside the two lines.
LyricsState syncedAt(qint64 index, const QString& activeText = QStringLiteral("la la la"))
{
    LyricsState s;
    s.currentSongKey = song().songKey();
    s.lines = {LyricLine{QStringLiteral("0"), 1, QStringLiteral("first"), {}, {}}, LyricLine{QStringLiteral("1"), 4, activeText, {}, {}}};
    s.activeLineIndex = index;
    s.isSynced = true;
    return s;
}

} // namespace

TEST(NotchLyricsPolicy, TheLineShowsOnlyForTheSongOnDisplayAndWhenNothingElseHasIt)
{
    const P::Gates on{.showNotchLyrics = true};
    LyricsState unsynced = syncedAt(1);
    unsynced.isSynced = false;
    LyricsState otherSong = syncedAt(1);
    otherSong.currentSongKey = QStringLiteral("subsonic:other");
    // A default state has an empty key, no lines and index -1; paired with no context, it must
    // still give no line.
    LyricsState noSong;
    struct Case {
        const char* name;
        LyricsState state;
        std::optional<LyricsTrackContext> context;
        P::Gates gates;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"active line", syncedAt(1), song(), on, QStringLiteral("la la la")},
        {"text unchanged", syncedAt(1, QStringLiteral("  spaced  ")), song(), on, QStringLiteral("  spaced  ")},
        {"blank line", syncedAt(1, QStringLiteral(" \t\n")), song(), on, std::nullopt},
        {"notch lyrics off", syncedAt(1), song(), {}, std::nullopt},
        {"desktop lyrics show a line", syncedAt(1), song(), {.showNotchLyrics = true, .desktopLineVisible = true},
         std::nullopt},
        {"advertisement", syncedAt(1), song(), {.showNotchLyrics = true, .adPlaying = true}, std::nullopt},
        {"unsynced", unsynced, song(), on, std::nullopt},
        {"before the first line", syncedAt(-1), song(), on, std::nullopt},
        {"index past the end", syncedAt(2), song(), on, std::nullopt},
        {"previous song's line", otherSong, song(), on, std::nullopt},
        {"no song on either side", noSong, std::nullopt, on, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::lyricLine(c.state, c.context, c.gates), c.expected) << c.name;
    }
    EXPECT_FALSE(P::showLyrics({.showNotchLyrics = true, .desktopLineVisible = true}));
    EXPECT_TRUE(P::showLyrics(on));
}

TEST(NotchLyricsPolicy, IdentityAndLaneKeyFollowTheLettersButTheLaneNotTheActiveLine)
{
    LyricsState s = syncedAt(1);
    const QString key = song().songKey();
    // After the song key come the line count 2, the active index 1 and the letters.
    EXPECT_EQ(P::lyricIdentity(s), key + QStringLiteral(":2:1:original"));
    EXPECT_EQ(P::laneKey(s, true), key + QStringLiteral("|2|original|1"));
    const QString lane = P::laneKey(s, true);
    const QString identity = P::lyricIdentity(s);
    // Identity now holds index 0 instead of 1, while the lane key has no index: its last digit is
    // the bool argument.
    s.activeLineIndex = 0;
    EXPECT_EQ(P::laneKey(s, true), lane);
    EXPECT_NE(P::lyricIdentity(s), identity);
    s.letters = LyricsLetters::latinEntry;
    EXPECT_EQ(P::laneKey(s, true), key + QStringLiteral("|2|latinEntry|1"));
    EXPECT_EQ(P::laneKey(s, false), key + QStringLiteral("|2|latinEntry|0"));
    EXPECT_EQ(P::lyricIdentity(LyricsState{}), QStringLiteral(":0:-1:original"));
}
