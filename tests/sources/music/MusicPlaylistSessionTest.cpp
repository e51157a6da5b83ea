/*
 * Checks how the playlist session tracks its place in a playlist. The identity rules come first,
 * because the current track, the visited set and the list index all compare tracks by the same
 * normalised key. The session tests then enter a playlist, move through it in order or shuffled,
 * and check the current key, the visited keys and whether the cycle is complete. Shuffled runs use
 * seeded draws, and most checks there concern rules that hold for any order.
 */
#include "MusicPlaylistSessionFixture.h"

#include "sources/music/MusicPlaylistSyncPolicy.h"

#include <QSet>

namespace larkspin::test {
namespace {

using namespace MusicPlaylistSyncPolicy;

// Visited sets hold lower-case keys and not row ids, so expected sets are built in that form.
QSet<QString> keys(std::initializer_list<int> ns)
{
    QSet<QString> out;
    for (int n : ns) {
        out.insert(keyOf(n));
    }
    return out;
}

TEST(MusicPlaylistIdentity, NormalisesIDsAndKeysAsTheContextComparesThem)
{
    // Spaces and the music: prefix are dropped and the rest is lower-cased.
    EXPECT_EQ(normalizedMusicTrackID(QStringLiteral("  music:00000000000000FF\n")), QStringLiteral("00000000000000ff"));
    // Digits alone are read as a decimal number: 255 is ff in hex, padded to 16 digits.
    EXPECT_EQ(normalizedMusicTrackID(QStringLiteral("255")), QStringLiteral("00000000000000ff"));
    // Text that is no ID is still trimmed and lower-cased, so it can serve as a key.
    EXPECT_EQ(normalizedMusicTrackID(QStringLiteral(" Not-An-ID ")), QStringLiteral("not-an-id"));
    EXPECT_EQ(normalizedMusicTrackID(QStringLiteral(" \t")), QString());

    // The same track gains one more source of identity at a time, and each new one overrides the
    // one before.
    Track t;
    t.id = QStringLiteral("row-1");
    EXPECT_EQ(canonicalTrackID(t), QStringLiteral("row-1"));
    t.videoID = QStringLiteral("00000000000000AB");
    EXPECT_EQ(canonicalTrackID(t), QStringLiteral("00000000000000ab"));
    // The source URL's Music ID wins over both.
    t.sourceURL = QStringLiteral("music:00000000000000CD");
    EXPECT_EQ(canonicalTrackID(t), QStringLiteral("00000000000000cd"));
    EXPECT_EQ(indexKey(t), QStringLiteral("00000000000000cd"));
    EXPECT_EQ(canonicalTrackID(Track{}), std::nullopt);

    // The bracketed video note is removed and both parts are trimmed and lower-cased. Without a
    // title there is no key, even when the artist is known.
    EXPECT_EQ(titleArtistKey(QStringLiteral(" Song (Official Video) "), QStringLiteral(" The ARTIST ")),
              QStringLiteral("song|the artist"));
    EXPECT_EQ(titleArtistKey(QStringLiteral("  "), QStringLiteral("Someone")), std::nullopt);

    for (const char* id : {"mix-abc", "music-favorites", "favorites-music"}) {
        EXPECT_TRUE(isTransientPlaylist(QString::fromLatin1(id))) << id;
    }
    // Mix-abc shows that the prefix test depends on case, and music-library that not every id
    // beginning with music- counts.
    for (const char* id : {"music-library", "Mix-abc", "0123456789ABCDEF"}) {
        EXPECT_FALSE(isTransientPlaylist(QString::fromLatin1(id))) << id;
    }

    EXPECT_EQ(normalizedRepeatMode(QStringLiteral(" ALL ")), MusicRepeatMode::all);
    EXPECT_EQ(normalizedRepeatMode(QStringLiteral("One")), MusicRepeatMode::one);
    // An unknown mode means no repeat.
    EXPECT_EQ(normalizedRepeatMode(QStringLiteral("shuffle")), MusicRepeatMode::off);
}

class MusicPlaylistSessionTest : public MusicPlaylistSessionFixture {};

TEST_F(MusicPlaylistSessionTest, SequentialStepsFollowTheListWithoutWrapping)
{
    struct Case {
        const char* name;
        std::optional<int> current; // none: no current track
        int direction;
        std::optional<int> expected;
        bool cycleCompleted;
    };
    // Arriving at the last track already completes the cycle; the step past it returns nothing and
    // leaves it complete.
    const Case cases[] = {
        {"forward from the first", 0, 1, 1, false},
        {"forward onto the last", 2, 1, 3, true},
        {"forward past the last", 3, 1, std::nullopt, true},
        {"forward with none current starts at the first", std::nullopt, 1, 0, false},
        {"back from the second", 1, -1, 0, false},
        {"back from the first", 0, -1, std::nullopt, false},
        {"back with none current", std::nullopt, -1, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each case, so no visited tracks or current position carry over.
        make();
        const Playlist playlist = makePlaylist(QStringLiteral("p1"), 4);
        if (c.current) {
            session->activatePlaylist(playlist, playlist.items.at(*c.current));
        } else {
            // An empty list with the same id makes p1 active without a current track; the step
            // below is then taken in the four-track list.
            session->activatePlaylist(makePlaylist(QStringLiteral("p1"), 0), 0);
        }
        const std::optional<Track> step = session->advance(playlist, c.direction);
        ASSERT_EQ(step.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(step->id, libraryTrack(*c.expected).id);
            EXPECT_EQ(session->activeTrackId(), keyOf(*c.expected));
        } else {
            // The end of the list moves nothing.
            EXPECT_EQ(session->activeTrackId(), c.current ? std::optional(keyOf(*c.current)) : std::nullopt);
        }
        EXPECT_EQ(session->isPlaylistCycleCompleted(), c.cycleCompleted);
    }
}

TEST_F(MusicPlaylistSessionTest, ShuffledStepsVisitEveryOtherTrackOnceThenEndTheCycle)
{
    for (unsigned seed : {1u, 2u, 3u, 42u}) {
        SCOPED_TRACE(seed);
        make(seed);
        const Playlist playlist = makePlaylist(QStringLiteral("p1"), 6);
        session->toggleShuffle();
        session->activatePlaylist(playlist, 2);
        // The track the playlist was entered at counts as visited, so six tracks leave five steps,
        // and the fifth completes the cycle.
        QSet<QString> seen{keyOf(2)};
        for (int step = 0; step < 5; ++step) {
            const std::optional<Track> next = session->advance(playlist, 1);
            ASSERT_TRUE(next);
            const QString key = indexKey(*next);
            EXPECT_FALSE(seen.contains(key)) << "repeated " << key.toStdString();
            seen.insert(key);
            EXPECT_EQ(session->isPlaylistCycleCompleted(), step == 4);
        }
        EXPECT_EQ(session->visitedTrackIDs(), seen);
        // With every track visited there is no candidate left: the step returns nothing instead of
        // starting over.
        EXPECT_EQ(session->advance(playlist, 1), std::nullopt);
        EXPECT_TRUE(session->isPlaylistCycleCompleted());
    }
}

TEST_F(MusicPlaylistSessionTest, ShuffleDrawsFromTheInjectedEngineAndStepsBackInOrder)
{
    const Playlist playlist = makePlaylist(QStringLiteral("p1"), 8);
    // Builds a new session with the given seed and takes the seven steps that eight tracks allow
    // after the first.
    auto order = [&](unsigned seed) {
        make(seed);
        session->toggleShuffle();
        session->activatePlaylist(playlist, 0);
        QStringList ids;
        for (int i = 0; i < 7; ++i) {
            ids.append(session->advance(playlist, 1)->id);
        }
        return ids;
    };
    // What a seed draws depends on the standard library, so orders are compared with each other
    // and not with a fixed list.
    EXPECT_EQ(order(11), order(11));
    EXPECT_NE(order(11), order(12));

    // Back is the previous position in list order, shuffle or not.
    make();
    session->toggleShuffle();
    session->activatePlaylist(playlist, 5);
    EXPECT_EQ(session->advance(playlist, -1)->id, libraryTrack(4).id);

    // One track: the sequential step, which ends the list.
    const Playlist single = makePlaylist(QStringLiteral("p2"), 1);
    session->activatePlaylist(single, 0);
    EXPECT_EQ(session->advance(single, 1), std::nullopt);
    EXPECT_TRUE(session->isPlaylistCycleCompleted());
}

TEST_F(MusicPlaylistSessionTest, PeekAnswersTheNextTrackAndChangesNothing)
{
    // Peek takes no playlist and finds the active one through the hooks, so the playlist has to be
    // listed as well as activated.
    const Playlist playlist = enter(QStringLiteral("p1"), 3, 1);
    const QSet<QString> visited = session->visitedTrackIDs();
    EXPECT_EQ(session->peekNextTrack()->id, libraryTrack(2).id);
    EXPECT_EQ(session->peekNextTrack()->id, libraryTrack(2).id);
    EXPECT_EQ(session->activeTrackId(), keyOf(1));
    EXPECT_EQ(session->visitedTrackIDs(), visited);
    EXPECT_FALSE(session->isPlaylistCycleCompleted());

    session->advance(playlist, 1);
    EXPECT_EQ(session->peekNextTrack(), std::nullopt); // at the last track

    // Back to the middle track, where the list order does have a next one; the empty answer below
    // is therefore due to shuffle and not to the end of the list.
    session->advance(playlist, -1);
    session->toggleShuffle();
    EXPECT_EQ(session->peekNextTrack(), std::nullopt); // shuffled: no fixed next

    // Once the context is left there is no active playlist to look in.
    session->deactivatePlayback(QStringLiteral("manual-exit"));
    session->toggleShuffle();
    EXPECT_EQ(session->peekNextTrack(), std::nullopt);
}

TEST_F(MusicPlaylistSessionTest, RestartBeginsANewCycleAndShuffleNeverRepicksTheCurrentTrack)
{
    // Entering at position 3, the last of four, completes the cycle at once, so the restart has
    // something to reset.
    const Playlist playlist = enter(QStringLiteral("p1"), 4, 3);
    ASSERT_TRUE(session->isPlaylistCycleCompleted());
    // The result pairs the track with its position. The visited set stays empty, as a restart only
    // proposes a track and does not mark it.
    const auto first = session->restartTrackContext(playlist);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->second, 0);
    EXPECT_TRUE(session->visitedTrackIDs().isEmpty());
    EXPECT_FALSE(session->isPlaylistCycleCompleted());

    session->toggleShuffle();
    QSet<qsizetype> picked;
    // A restart does not move the current track, so position 3 stays excluded in every round. Over
    // 40 seeds each of the other three positions must turn up.
    for (unsigned seed = 0; seed < 40; ++seed) {
        engine.seed(seed);
        const auto restart = session->restartTrackContext(playlist);
        ASSERT_TRUE(restart);
        EXPECT_NE(restart->second, 3) << "picked the current track";
        EXPECT_EQ(restart->first, playlist.items.at(restart->second));
        picked.insert(restart->second);
    }
    EXPECT_EQ(picked, (QSet<qsizetype>{0, 1, 2}));

    // Only the current track to choose from: the first.
    const Playlist single = enter(QStringLiteral("p2"), 1, 0);
    // Shuffle is still on, but leaving out the current track would leave nothing, so it is chosen
    // after all. An empty list has no answer.
    EXPECT_EQ(session->restartTrackContext(single)->second, 0);
    EXPECT_EQ(session->restartTrackContext(makePlaylist(QStringLiteral("p3"), 0)), std::nullopt);
}

TEST_F(MusicPlaylistSessionTest, CurrentTrackContextFallsBackToTheFirstTrack)
{
    const Playlist playlist = enter(QStringLiteral("p1"), 3, 2);
    EXPECT_EQ(session->currentTrackContext(playlist)->second, 2);
    // A list the current track is not in.
    EXPECT_EQ(session->currentTrackContext(makePlaylist(QStringLiteral("p1"), 2))->second, 0);
    EXPECT_EQ(session->currentTrackContext(makePlaylist(QStringLiteral("p1"), 0)), std::nullopt);
}

TEST_F(MusicPlaylistSessionTest, TapsInTheActivePlaylistKeepTheCycleAndAnotherPlaylistStartsOne)
{
    const Playlist p1 = makePlaylist(QStringLiteral("p1"), 4);
    // Activating with a track, not a position, is logged as a tap. In the playlist already active
    // it adds to the visited set instead of clearing it.
    session->activatePlaylist(p1, p1.items.at(0));
    session->activatePlaylist(p1, p1.items.at(2));
    EXPECT_EQ(session->visitedTrackIDs(), keys({0, 2}));

    Playlist p2;
    p2.id = QStringLiteral("p2");
    // Other tracks than those of p1, so a key left over from the first cycle would show in the
    // visited set.
    p2.items = {libraryTrack(10), libraryTrack(11)};
    session->activatePlaylist(p2, p2.items.at(1));
    EXPECT_EQ(session->visitedTrackIDs(), keys({11}));
    EXPECT_EQ(session->activePlaylistId(), QStringLiteral("p2"));

    EXPECT_EQ(appLog, (QStringList{
                          "queue: queue track-set source=music playlist=p1 track=" + keyOf(0) + " reason=track-tap",
                          "queue: queue track-set source=music playlist=p1 track=" + keyOf(2) + " reason=track-tap",
                          "queue: queue track-set source=music playlist=p2 track=" + keyOf(11) + " reason=track-tap",
                      }));
}

TEST_F(MusicPlaylistSessionTest, EnteringAndLeavingWriteTheQueueLines)
{
    QStringList published;
    QObject::connect(session.get(), &MusicPlaylistSession::activePlaylistIdChanged,
                     [&] { published.append(session->activePlaylistIdText()); });
    // Leaving with nothing active still writes a line, with playlist=none, but publishes no
    // change: the id was empty before and stays so.
    session->deactivatePlayback(QStringLiteral("queue-cleared"));
    // Position 7 is outside the three tracks, so the first is used. The enter line keeps the 7
    // that was asked for, and the track-set line gives the 0 that was used.
    enter(QStringLiteral("p1"), 3, 7);
    EXPECT_EQ(session->activeTrackId(), keyOf(0));
    // An empty playlist becomes active but has no track, hence no track-set line for it.
    enter(QStringLiteral("empty"), 0, 0);
    EXPECT_EQ(session->activeTrackId(), std::nullopt);
    session->deactivatePlayback(QStringLiteral("manual-exit"));
    EXPECT_EQ(session->activePlaylistId(), std::nullopt);
    EXPECT_TRUE(session->visitedTrackIDs().isEmpty());

    EXPECT_EQ(appLog, (QStringList{
                          "queue: queue exit source=music playlist=none reason=queue-cleared",
                          "queue: queue enter source=music playlist=p1 startIndex=7 reason=playlist-play",
                          "queue: queue track-set source=music playlist=p1 track=" + keyOf(0) + " index=0",
                          "queue: queue enter source=music playlist=empty startIndex=0 reason=playlist-play",
                          "queue: queue exit source=music playlist=empty reason=manual-exit",
                      }));
    EXPECT_EQ(published, (QStringList{"p1", "empty", ""}));
}

TEST_F(MusicPlaylistSessionTest, ActivePlaylistIsTheSelectionOnlyWhenItIsTheActiveOne)
{
    const Playlist playlist = makePlaylist(QStringLiteral("p1"), 2);
    session->activatePlaylist(playlist, 0);
    // Only the id p1 is active and no list holds it. A selection with another id must not stand in
    // for it.
    selected = makePlaylist(QStringLiteral("other"), 5);
    EXPECT_EQ(session->activePlaylist(), std::nullopt);
    EXPECT_EQ(session->peekNextTrack(), std::nullopt);

    selected = playlist;
    EXPECT_EQ(session->activePlaylist(), playlist);

    // The copies have 2, 3 and 4 tracks, so the result shows where it came from: a custom playlist
    // wins over a listed one, and that over the selection.
    Playlist listedCopy = makePlaylist(QStringLiteral("p1"), 3);
    listed.append(listedCopy);
    EXPECT_EQ(session->activePlaylist(), listedCopy);
    Playlist customCopy = makePlaylist(QStringLiteral("p1"), 4);
    custom.append(customCopy);
    EXPECT_EQ(session->activePlaylist(), customCopy);
}

TEST_F(MusicPlaylistSessionTest, TracksWithoutIDsOrTitlesNeverStandForEachOther)
{
    Playlist playlist;
    playlist.id = QStringLiteral("bare");
    // Two tracks without any key and one with. If missing keys were compared as equal, the first
    // two would count as the same track.
    playlist.items = {Track{}, Track{}, libraryTrack(1)};
    session->activatePlaylist(playlist, 0);
    // The first track has no key at all: nothing is current, nothing visited.
    EXPECT_EQ(session->activeTrackId(), std::nullopt);
    EXPECT_EQ(session->currentTrackIndex(playlist), std::nullopt);
    EXPECT_TRUE(session->visitedTrackIDs().isEmpty());
    EXPECT_EQ(session->trackIDIndex(playlist).matchingTrackID(QString()), std::nullopt);
    // A blank ID is reduced to nothing and must not enter the visited set.
    session->markTrackVisited(QStringLiteral("  "), playlist);
    EXPECT_TRUE(session->visitedTrackIDs().isEmpty());
    // Nor is either keyless track taken for the other when the list is
    // shuffled: only the keyed track is a candidate.
    session->toggleShuffle();
    EXPECT_EQ(session->advance(playlist, 1), libraryTrack(1));
    // The one track with a key has been visited, so the shuffle is finished although two tracks
    // were never played.
    EXPECT_EQ(session->advance(playlist, 1), std::nullopt);
}

TEST_F(MusicPlaylistSessionTest, AReorderedListIsIndexedAfresh)
{
    Playlist playlist = enter(QStringLiteral("p1"), 4, 1);
    EXPECT_EQ(session->currentTrackIndex(playlist), 1);
    // Same id and same length, only the order differs, so neither is enough to tell that an index
    // is out of date. Track 1 moves from position 1 to position 2.
    std::reverse(playlist.items.begin(), playlist.items.end());
    EXPECT_EQ(session->currentTrackIndex(playlist), 2);
    // Reversed, the list is 3, 2, 1, 0, so after track 1 comes track 0, the last, which completes
    // the cycle.
    EXPECT_EQ(session->advance(playlist, 1)->id, libraryTrack(0).id);
    EXPECT_TRUE(session->isPlaylistCycleCompleted());
}

TEST_F(MusicPlaylistSessionTest, ShuffleIsPushedToTheAppAndCountsTheCurrentTrack)
{
    const Playlist playlist = enter(QStringLiteral("p1"), 2, 0);
    session->advance(playlist, 1);
    session->advance(playlist, -1);
    // Sequentially on the first track: not complete, although both were played.
    EXPECT_FALSE(session->isPlaylistCycleCompleted());
    session->toggleShuffle();
    EXPECT_TRUE(session->isShuffleEnabled());
    // The same position is judged anew once shuffle is on: the cycle is then complete when every
    // track has been visited, wherever the current one stands.
    EXPECT_TRUE(session->isPlaylistCycleCompleted());
    session->toggleShuffle();
    // One push for each toggle, carrying the new state.
    EXPECT_EQ(shufflePushes, (QList<bool>{true, false}));
}

} // namespace
} // namespace larkspin::test
