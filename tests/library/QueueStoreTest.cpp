/*
 * Exercises the queue facade over five sources: YouTube through its real playlist store, the
 * others through scripted fakes. Each test fills one source's queue, which also makes that source
 * the active one, then edits or steps through the facade and reads the result back from a fresh
 * snapshot. The facade looks up the active source on demand, so edits aimed at a different source
 * are refused. The checks cover the run of play-next requests, the separate list that protects a
 * YouTube playlist, the limits set by shuffle and by Music, and the revision count that tells
 * views to read again.
 */
#include "library/QueueStore.h"

#include "core/async/ManualClock.h"
#include "library/PlaylistOrderStore.h"
#include "library/InAppSourceQueue.h"
#include "library/MusicSourceQueue.h"
#include "library/PlaylistStore.h"
#include "library/SpotifySourceQueue.h"
#include "library/YouTubeSourceQueue.h"
#include "tests/library/QueueFakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::FakeInAppStore;
using test::FakeMusicContext;
using test::FakeSpotifyQueue;
using test::idsOf;
using test::song;

// Each track carries an id, a video ID and a Spotify address, so one list can fill any source's
// queue: number 3 is t3, vid3 and spotify:track:track3xxxxx.
QList<Track> numbered(int count)
{
    QList<Track> out;
    for (int i = 0; i < count; ++i) {
        Track t = song(QStringLiteral("t%1").arg(i), QStringLiteral("vid%1").arg(i));
        t.sourceURL = QStringLiteral("spotify:track:track%1xxxxx").arg(i);
        out << t;
    }
    return out;
}

// Gives the song an address that the Spotify queue accepts; a song without one is refused there,
// as the placeholder test shows.
Track spotifySong(const QString& id)
{
    Track t = song(id);
    t.sourceURL = QStringLiteral("spotify:track:") + id + QStringLiteral("abcdefgh");
    return t;
}

// Every source's queue behind one facade: the real YouTube store over a
// private order file, scripted Music, Spotify and in-app queues.
struct QueueWorld {
    // Members are built in this order and destroyed in reverse. The directory must exist before
    // the order store takes its path, the logs before the callbacks that append to them, and the
    // stores before the queues that refer to them.
    QTemporaryDir dir;
    ManualClock clock;
    QStringList logs;
    PlaybackSource source = PlaybackSource::youtube;
    PlaylistOrderStore order{dir.path(), clock, [this](const QString& m, const QString&) { logs << m; }};
    PlaylistStore youtube{clock, test::storeDeps(&order, [this](const QString& m, const QString&) { logs << m; },
                                                 [](qsizetype) { return qsizetype(0); })};
    FakeMusicContext music;
    FakeInAppStore subsonic;
    FakeInAppStore local;
    FakeSpotifyQueue spotify;
    YouTubeSourceQueue youtubeQueue{youtube};
    MusicSourceQueue musicQueue{music};
    InAppSourceQueue<FakeInAppStore> subsonicQueue{PlaybackSource::subsonic, subsonic};
    InAppSourceQueue<FakeInAppStore> localQueue{PlaybackSource::localFiles, local};
    SpotifySourceQueue spotifyQueue{spotify};
    // Built last because it keeps pointers to the five queues above. The lambda reads the source
    // field whenever it is called, so a test switches queues by assigning that field.
    QueueStore queue{{[this] { return source; },
                      {&youtubeQueue, &musicQueue, &subsonicQueue, &localQueue, &spotifyQueue},
                      [this](const QString& m, const QString&) { logs << m; }}};
    QStringList opened;

    // Records the addresses that would be opened instead of playing them, so a test can also prove
    // that nothing was opened.
    QueueWorld() { youtubeQueue.playURL = [this](const QString& url) { opened << url; }; }

    // Puts `tracks` in the source's queue with `current` playing.
    void fill(PlaybackSource s, const QList<Track>& tracks, qsizetype current)
    {
        source = s;
        switch (s) {
        case PlaybackSource::youtube: {
            Playlist p;
            p.id = QStringLiteral("PL1");
            p.title = QStringLiteral("Mine");
            p.items = tracks;
            // Goes through the real store, unlike the other cases, which set the fakes' fields
            // directly. The current index must be a valid row, since the track at that index is
            // read here and in the Music case.
            youtube.activatePlaylist(p, tracks[current], current);
            break;
        }
        case PlaybackSource::music: {
            Playlist p;
            p.id = QStringLiteral("M1");
            p.title = QStringLiteral("Music list");
            p.items = tracks;
            music.playlist = p;
            music.trackID = tracks[current].id;
            break;
        }
        case PlaybackSource::subsonic:
            subsonic.tracks = tracks;
            subsonic.index = current;
            break;
        case PlaybackSource::localFiles:
            local.tracks = tracks;
            local.index = current;
            break;
        case PlaybackSource::spotify:
            spotify.list = tracks;
            spotify.index = current;
            break;
        }
    }

    // Playback moves on by one, as the source's player would.
    void playOn()
    {
        switch (source) {
        case PlaybackSource::youtube:
            // Dereferences the active playlist, so the YouTube queue must have been filled first.
            youtube.advance(*youtube.activePlaylist(), +1);
            break;
        case PlaybackSource::subsonic:
            ++subsonic.index;
            break;
        case PlaybackSource::localFiles:
            ++local.index;
            break;
        case PlaybackSource::spotify:
            ++spotify.index;
            break;
        // Playback does not move for Music here; the test that calls this method leaves Music out,
        // as its queue takes no requests.
        case PlaybackSource::music:
            break;
        }
    }

    QStringList order_() const
    {
        QStringList out;
        const QueueSnapshot snap = queue.snapshot();
        for (const QueueItem& item : snap.items()) {
            out << item.track().id;
        }
        return out;
    }
};

// Works on its own copy of the list and steps the position after each insert, which keeps the ids
// in the order given: x, y with A, B at 1 becomes x, A, B, y.
QStringList withInserted(QStringList base, qsizetype at, std::initializer_list<const char*> ids)
{
    for (const char* id : ids) {
        base.insert(at++, QString::fromLatin1(id));
    }
    return base;
}

TEST(QueueStoreTest, PlayNextRequestsPlayInTheOrderMadeOnEveryOwnedQueue)
{
    for (PlaybackSource source : {PlaybackSource::youtube, PlaybackSource::subsonic, PlaybackSource::spotify,
                                  PlaybackSource::localFiles}) {
        SCOPED_TRACE(toString(source).toStdString());
        QueueWorld w;
        const QList<Track> tracks = numbered(10);
        // Row 4 of ten is playing, so the first play-next request belongs at row 5 and the second
        // at row 6.
        w.fill(source, tracks, 4);
        const QStringList base = idsOf(tracks);
        // All three use Spotify addresses because the same songs go to each source in the loop.
        const Track a = spotifySong(QStringLiteral("A"));
        const Track b = spotifySong(QStringLiteral("B"));
        const Track c = spotifySong(QStringLiteral("C"));

        ASSERT_TRUE(w.queue.enqueueNext(a, source));
        ASSERT_TRUE(w.queue.enqueueNext(b, source));
        EXPECT_EQ(w.order_(), withInserted(base, 5, {"A", "B"}));
        // Asked again, A is moved behind B rather than copied.
        ASSERT_TRUE(w.queue.enqueueNext(a, source));
        EXPECT_EQ(w.order_(), withInserted(base, 5, {"B", "A"}));
        EXPECT_EQ(w.queue.pendingRun(), (QStringList{"B", "A"}));
        // Adding to the queue goes after everything, and does not join the run.
        ASSERT_TRUE(w.queue.enqueueLast(c, source));
        EXPECT_EQ(w.order_().last(), QStringLiteral("C"));
        // Insertions and the move of A all happen behind the playing row, so its index must not
        // shift.
        EXPECT_EQ(w.queue.snapshot().currentIndex(), 4);
        // The playing song is never queued after itself.
        EXPECT_FALSE(w.queue.enqueueNext(tracks[4], source));
        EXPECT_FALSE(w.queue.enqueueLast(tracks[4], source));

        // Once B plays, the run forgets it: the next request lands behind A.
        w.playOn();
        const Track d = spotifySong(QStringLiteral("D"));
        ASSERT_TRUE(w.queue.enqueueNext(d, source));
        // B now plays at row 5 and A waits at row 6, so D goes to row 7. Without forgetting B the
        // run would still list three songs.
        EXPECT_EQ(w.order_().mid(5, 3), (QStringList{"B", "A", "D"}));
        EXPECT_EQ(w.queue.pendingRun(), (QStringList{"A", "D"}));
        // The ten original songs plus A, B, C and D make 14 rows; rows 0 to 5 are played or
        // playing, which leaves 8.
        EXPECT_EQ(w.queue.upcomingCount(), w.order_().size() - 6);
        // The source's own log line names the position and the run.
        EXPECT_TRUE(w.logs.contains(QStringLiteral("queue enqueue source=%1 kind=next at=7 run=2").arg(toString(source))));
    }
}

TEST(QueueStoreTest, TheYouTubeListItselfIsNeverEditedAndASourceSwitchStartsAFreshRun)
{
    QueueWorld w;
    const QList<Track> tracks = numbered(10);
    w.fill(PlaybackSource::youtube, tracks, 3);
    ASSERT_TRUE(w.queue.enqueueNext(song("N", "vidN"), PlaybackSource::youtube));
    // The first request copies the playlist into a separate queue list and makes that one active,
    // while the store remembers which playlist it came from.
    EXPECT_EQ(w.youtube.activePlaylistId(), QStringLiteral("mix-queue"));
    EXPECT_EQ(w.youtube.queueSourcePlaylistId(), QStringLiteral("PL1"));
    EXPECT_EQ(w.order_(), withInserted(idsOf(tracks), 4, {"N"}));
    EXPECT_EQ(w.youtube.customPlaylists().value("PL1").items, tracks);
    // Reordering the overlay writes no saved order.
    ASSERT_TRUE(w.queue.move(0, 2));
    // Applying the saved order for this playlist returns its items unchanged, which proves that
    // the move touched the overlay alone.
    EXPECT_EQ(w.order.apply(w.youtube.customPlaylists().value("PL1"), "yt:PL1").items, tracks);

    // Another source's queue: the run of the YouTube requests does not carry over.
    w.fill(PlaybackSource::subsonic, numbered(3), 0);
    ASSERT_TRUE(w.queue.enqueueNext(song("X"), PlaybackSource::subsonic));
    EXPECT_EQ(w.queue.pendingRun(), QStringList{"X"});
    // Edits of a source that is not playing are refused.
    EXPECT_FALSE(w.queue.canEnqueue(PlaybackSource::localFiles));
    EXPECT_FALSE(w.queue.enqueueNext(song("Y"), PlaybackSource::youtube));
}

TEST(QueueStoreTest, PlayNextWithoutARunStartsUpNextFromTheSongPlayingNow)
{
    QueueWorld w;
    // Neither a playlist nor a current track is known yet, so there is no song to build a queue
    // from.
    EXPECT_FALSE(w.queue.canEnqueue(PlaybackSource::youtube)) << "nothing plays";
    Track playing = song("P", "vidPPPPPPPP");
    playing.thumbnailURL = QStringLiteral("https://example.invalid/p.jpg");
    // Supplies the song playing outside any list; it becomes the first row of the queue built
    // below.
    w.youtubeQueue.currentTrack = [&] { return std::optional<Track>(playing); };

    // The same song by id or by (trimmed) video ID is refused.
    EXPECT_FALSE(w.queue.enqueueNext(song("P"), PlaybackSource::youtube));
    EXPECT_FALSE(w.queue.enqueueNext(song("other", " vidPPPPPPPP "), PlaybackSource::youtube));
    EXPECT_EQ(w.queue.revision(), 0);

    // With no list yet, adding last and playing next come to the same thing: the queue is built
    // from the playing song and N behind it. That is why N joins the run here and the log says
    // kind=next, unlike an add to an existing queue.
    ASSERT_TRUE(w.queue.enqueueLast(song("N", "vidN"), PlaybackSource::youtube));
    const QueueSnapshot snap = w.queue.snapshot();
    EXPECT_EQ(w.order_(), (QStringList{"P", "N"}));
    EXPECT_EQ(snap.currentIndex(), 0);
    EXPECT_EQ(snap.title(), QStringLiteral("Up Next"));
    EXPECT_EQ(w.youtube.customPlaylists().value("mix-queue").thumbnailURL, playing.thumbnailURL);
    // This queue was not copied from a playlist, so there is no source playlist to remember.
    EXPECT_EQ(w.youtube.queueSourcePlaylistId(), std::nullopt);
    EXPECT_EQ(w.queue.pendingRun(), QStringList{"N"});
    EXPECT_EQ(w.queue.revision(), 1);
    EXPECT_TRUE(w.logs.contains("queue enqueue source=youtube kind=next at=1 reason=from-now-playing"));
    EXPECT_TRUE(w.logs.contains(
        "queue enter source=youtube playlist=mix-queue startIndex=0 reason=play-next-from-now-playing"));
    EXPECT_TRUE(w.opened.isEmpty()) << "the playing song goes on";
}

TEST(QueueStoreTest, ShuffleAndTheMusicContextLimitWhatMayBeDone)
{
    QueueWorld w;
    w.fill(PlaybackSource::youtube, numbered(4), 1);
    w.youtube.setShuffleEnabled(true);
    QueueSnapshot snap = w.queue.snapshot();
    EXPECT_EQ(snap.limitation(), QueueLimitation::shuffleOrderUnknown);
    // Two abilities remain under shuffle. The calls below show the effect: jump and clear succeed,
    // while remove, move and enqueue are refused.
    EXPECT_EQ(snap.capabilities(), (QueueCapabilities{true, false, false, true, false}));
    // Rows after the current one exist, but their playing order is unknown, so none are counted or
    // offered as next.
    EXPECT_EQ(w.queue.upcomingCount(), 0);
    EXPECT_EQ(w.queue.peekNextTrack(), std::nullopt);
    EXPECT_FALSE(w.queue.remove(snap.items()[2]));
    EXPECT_FALSE(w.queue.move(2, 3));
    EXPECT_FALSE(w.queue.enqueueNext(song("N"), PlaybackSource::youtube));
    ASSERT_TRUE(w.queue.jump(snap.items()[3]));
    EXPECT_EQ(w.opened, QStringList{"https://www.youtube.com/watch?v=vid3"});
    ASSERT_TRUE(w.queue.clear());
    // Clearing leaves the playlist rather than emptying it: no playlist is active afterwards and
    // the log records an exit.
    EXPECT_EQ(w.youtube.activePlaylistId(), std::nullopt);
    EXPECT_TRUE(w.logs.contains("queue exit source=youtube playlist=PL1 reason=queue-cleared"));

    // Music: never enqueued or removed; a drag stores the playlist's order
    // while shuffle is off. Its track ids may carry a "music:" prefix.
    QList<Track> musicTracks = {song("aaaa000000000001"), song("b"), song("c")};
    w.fill(PlaybackSource::music, musicTracks, 0);
    // The playlist holds the bare id, so finding row 0 as current depends on ignoring the prefix.
    w.music.trackID = QStringLiteral("music:aaaa000000000001");
    snap = w.queue.snapshot();
    EXPECT_EQ(snap.currentIndex(), 0);
    EXPECT_EQ(snap.title(), QStringLiteral("Music list"));
    EXPECT_FALSE(w.queue.canEnqueue(PlaybackSource::music));
    EXPECT_FALSE(w.queue.remove(snap.items()[1]));
    ASSERT_TRUE(w.queue.move(0, 2));
    ASSERT_EQ(w.music.reorders.size(), 1);
    // Row 0 is dropped on row 2, c, and lands just before it, so the stored order is b, a, c
    // rather than b, c, a.
    EXPECT_EQ(w.music.reorders[0].second, (QStringList{"b", "aaaa000000000001", "c"}));
    w.music.shuffle = true;
    EXPECT_FALSE(w.queue.move(0, 2));
    EXPECT_EQ(w.queue.upcomingCount(), 0);
}

TEST(QueueStoreTest, EmptyQueuesStandInAsPlaceholders)
{
    struct Case {
        PlaybackSource source;
        QueueLimitation limitation;
    } cases[] = {
        {PlaybackSource::youtube, QueueLimitation::noQueue},
        {PlaybackSource::music, QueueLimitation::noQueue},
        {PlaybackSource::subsonic, QueueLimitation::noQueue},
        {PlaybackSource::localFiles, QueueLimitation::noQueue},
        {PlaybackSource::spotify, QueueLimitation::spotifyOwnsQueue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.source).toStdString());
        // A fresh world for each case, so that no queue has been filled and the placeholder is
        // what the snapshot returns.
        QueueWorld w;
        w.source = c.source;
        const QueueSnapshot snap = w.queue.snapshot();
        EXPECT_EQ(snap.tier(), QueueTier::hostReflected);
        EXPECT_EQ(snap.limitation(), c.limitation);
        EXPECT_EQ(snap.capabilities(), QueueCapabilities{});
        EXPECT_TRUE(snap.items().isEmpty());
        EXPECT_EQ(w.queue.upcomingCount(), 0);
        // Clearing a placeholder reports failure, since there is no queue to end.
        EXPECT_FALSE(w.queue.clear());
    }

    QueueWorld w;
    w.source = PlaybackSource::localFiles;
    w.local.transient = QStringLiteral("Search results");
    EXPECT_EQ(w.queue.activeQueueTitle(), QStringLiteral("Search results"));
    w.local.tracks = numbered(2);
    w.local.index = 0;
    w.local.lists = {Playlist{"L1", "Album", {}, 0, {}}};
    w.local.activeID = QStringLiteral("L1");
    // The transient title is still set here, yet the snapshot names the active list.
    EXPECT_EQ(w.queue.snapshot().title(), QStringLiteral("Album"));

    w.source = PlaybackSource::spotify;
    EXPECT_EQ(w.queue.activeQueueTitle(), std::nullopt);
    w.spotify.list = numbered(2);
    EXPECT_EQ(w.queue.activeQueueTitle(), QStringLiteral("Your queue"));
    // The two titles differ on purpose: the facade offers a general name for a Spotify queue with
    // entries, while the snapshot itself carries none.
    EXPECT_EQ(w.queue.snapshot().title(), std::nullopt);
    // Only a Spotify track or episode address can join the Spotify queue.
    EXPECT_FALSE(w.queue.enqueueLast(song("web"), PlaybackSource::spotify));
    EXPECT_TRUE(w.queue.enqueueLast(spotifySong("S"), PlaybackSource::spotify));
}

TEST(QueueStoreTest, ADroppedRowLandsJustBeforeTheRowItWasDroppedOn)
{
    QueueWorld w;
    w.fill(PlaybackSource::subsonic, numbered(3), 0);
    EXPECT_FALSE(w.queue.move(0, 3)) << "past the last row";
    // Dropping a row on itself changes nothing and is reported as refused.
    EXPECT_FALSE(w.queue.move(1, 1));
    ASSERT_TRUE(w.queue.move(0, 2));
    // The target counts rows before the move. Taking t0 out shifts t2 from row 2 to row 1, so t0
    // goes in at row 1, ahead of t2.
    EXPECT_EQ(w.order_(), (QStringList{"t1", "t0", "t2"}));
    ASSERT_TRUE(w.queue.move(2, 0));
    // Moving upwards needs no such shift: t2 leaves row 2 and lands exactly at row 0.
    EXPECT_EQ(w.order_(), (QStringList{"t2", "t1", "t0"}));

    // A YouTube list without an overlay takes the drag as the user's saved order.
    w.fill(PlaybackSource::youtube, numbered(3), 0);
    ASSERT_TRUE(w.queue.move(0, 2));
    EXPECT_EQ(w.order_(), (QStringList{"t1", "t0", "t2"}));
    // No request was queued first, so the drag applies to the playlist itself. Once an overlay is
    // active, a drag changes only the overlay.
    EXPECT_FALSE(w.youtube.isQueueOverlayActive());
    EXPECT_TRUE(w.logs.contains("queue reorder persisted source=youtube playlist=PL1 tracks=3"));
}

TEST(QueueStoreTest, PreviousAndNextStayInTheQueuesTheFacadeOwns)
{
    // The queue is filled and could step, so each refusal here comes from the action and not from
    // a lack of tracks.
    for (PlayerAction action : {PlayerAction::toggle, PlayerAction::resume, PlayerAction::panelToggle,
                                PlayerAction::playURL}) {
        QueueWorld w;
        w.fill(PlaybackSource::spotify, numbered(3), 0);
        EXPECT_FALSE(w.queue.handleTransport(action));
    }
    for (PlaybackSource source : {PlaybackSource::subsonic, PlaybackSource::localFiles}) {
        QueueWorld w;
        w.fill(source, numbered(3), 0);
        // A false result hands the action back to the caller, which must then let the player do
        // the step.
        EXPECT_FALSE(w.queue.handleTransport(PlayerAction::next)) << "their players step themselves";
        EXPECT_FALSE(w.queue.handleTransport(PlayerAction::prev));
    }

    QueueWorld w;
    int changes = 0;
    w.queue.willChangeTrack = [&] { ++changes; };
    w.fill(PlaybackSource::youtube, numbered(2), 0);
    EXPECT_FALSE(w.queue.handleTransport(PlayerAction::prev)) << "no wrap at the first track";
    ASSERT_TRUE(w.queue.handleTransport(PlayerAction::next));
    EXPECT_EQ(w.opened, QStringList{"https://www.youtube.com/watch?v=vid1"});
    EXPECT_EQ(w.queue.revision(), 1);
    // Next on the last track ends the run and leaves the step to the coordinator.
    EXPECT_FALSE(w.queue.handleTransport(PlayerAction::next));
    // Stepping past the end also drops the playlist, so a later next no longer finds a finished
    // list to continue.
    EXPECT_EQ(w.youtube.activePlaylistId(), std::nullopt);
    EXPECT_TRUE(w.logs.contains("queue exit source=youtube playlist=PL1 reason=transport-end-of-list"));

    w.fill(PlaybackSource::music, {song("a"), song("b")}, 0);
    ASSERT_TRUE(w.queue.handleTransport(PlayerAction::next));
    EXPECT_EQ(w.music.played.last().first, QStringLiteral("b"));
    EXPECT_FALSE(w.queue.handleTransport(PlayerAction::next));
    EXPECT_EQ(w.music.exits, QStringList{"transport-end-of-list"});

    w.fill(PlaybackSource::spotify, numbered(2), 0);
    ASSERT_TRUE(w.queue.handleTransport(PlayerAction::next));
    EXPECT_EQ(w.spotify.calls, QStringList{"next"});
    // Three steps were handled above, but the callback ran twice, so it cannot be read as a count
    // of handled steps.
    EXPECT_EQ(changes, 2);
}

TEST(QueueStoreTest, TheRevisionCountsEveryChangeTheViewsMustReRead)
{
    QueueWorld w;
    w.fill(PlaybackSource::spotify, numbered(3), 0);
    // The Spotify queue announces a change before making it: the count
    // follows on the next turn, when the new queue can be read.
    ASSERT_TRUE(w.spotify.jump(2));
    EXPECT_EQ(w.queue.revision(), 0);
    // Runs the deferred work; without it the count would still be 0 at the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.queue.revision(), 1);

    w.fill(PlaybackSource::subsonic, numbered(3), 0);
    // A jump counts even when the player refuses it.
    EXPECT_FALSE(w.queue.jump(QueueItem(song("x"), PlaybackSource::subsonic, 9)));
    EXPECT_EQ(w.queue.revision(), 2);
    // A row of an inactive source is turned away before anything is counted, unlike the refused
    // jump above.
    EXPECT_FALSE(w.queue.jump(QueueItem(song("x"), PlaybackSource::localFiles, 0))) << "another source's row";
    EXPECT_EQ(w.queue.revision(), 2);
    // Refused without raising the revision; only the removal that follows takes it from 2 to 3.
    EXPECT_FALSE(w.queue.remove(w.queue.snapshot().items()[0])) << "the playing entry";
    EXPECT_TRUE(w.queue.remove(w.queue.snapshot().items()[1]));
    EXPECT_EQ(w.queue.revision(), 3);
}

} // namespace
} // namespace larkspin
