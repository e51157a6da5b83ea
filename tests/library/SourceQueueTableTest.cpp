/*
 * Runs one set of queue tests against five rigs, each pairing a store with the seam that adapts it
 * to QueueStore. The fixture fills the rig with five songs, the third one playing, and from then
 * on the tests edit and read through the facade alone, so the same expected orders hold for each
 * source. Where a rig declares that it refuses an operation, the test takes another branch and
 * checks that order and current row are untouched. Each test gets a fresh fixture, so edits do not
 * carry over.
 */
#include "library/QueueStore.h"

#include "core/async/ManualClock.h"
#include "library/InAppSourceQueue.h"
#include "library/MusicSourceQueue.h"
#include "library/PlaylistOrderStore.h"
#include "library/PlaylistStore.h"
#include "library/SpotifySourceQueue.h"
#include "library/SpotifyStoreQueue.h"
#include "library/YouTubeSourceQueue.h"
#include "sources/spotify/SpotifyQueueStore.h"
#include "tests/library/QueueFakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The same Up Next operations through every source's queue seam, each on
// its real store or the fake of a store that lives elsewhere. A source that
// cannot do an operation says so, and the refusal changes nothing.
namespace larkspin {
namespace {

using test::FakeInAppStore;
using test::FakeMusicContext;

// What a source's queue refuses by its nature.
struct Refuses {
    // Both default to false, so a rig names just what its source cannot do. Jumping, moving and
    // clearing have no flag here: the tests demand them of every rig.
    bool remove = false;
    bool insert = false;
};

// Ids every source accepts: a Spotify track address doubles as id and video ID.
Track numbered(const QString& name)
{
    // For "t0" the address is "spotify:track:t0abcdefgh" and the title "Song t0". The name is the
    // part that varies, so two songs with different names never share an id.
    const QString uri = QStringLiteral("spotify:track:") + name + QStringLiteral("abcdefgh");
    return Track{uri, QStringLiteral("Song ") + name, {}, {}, {}, uri, uri};
}

QList<Track> fiveSongs()
{
    QList<Track> out;
    for (int i = 0; i < 5; ++i) {
        out << numbered(QStringLiteral("t%1").arg(i));
    }
    return out;
}

// Member order matters: the order store is built from the folder and the clock, the playlist store
// takes the order store's address, and the seam refers to the playlist store. Members are built
// top to bottom and destroyed in reverse, so each outlives its user.
struct YouTubeRig {
    static constexpr PlaybackSource source = PlaybackSource::youtube;
    static constexpr Refuses refuses{};
    QTemporaryDir dir;
    ManualClock clock;
    PlaylistOrderStore order{dir.path(), clock, [](const QString&, const QString&) {}};
    PlaylistStore store{clock, test::storeDeps(&order, [](const QString&, const QString&) {})};
    YouTubeSourceQueue seam{store};

    // The callback does nothing, so a request to play an address ends here.
    YouTubeRig() { seam.playURL = [](const QString&) {}; }
    void fill(const QList<Track>& tracks, qsizetype current)
    {
        store.activatePlaylist(Playlist{QStringLiteral("PL1"), QStringLiteral("Mine"), {}, 0, tracks}, tracks[current],
                               current);
    }
};

struct MusicRig {
    static constexpr PlaybackSource source = PlaybackSource::music;
    static constexpr Refuses refuses{.remove = true, .insert = true};
    FakeMusicContext context;
    MusicSourceQueue seam{context};

    void fill(const QList<Track>& tracks, qsizetype current)
    {
        // The current song is given by its id and not by its row, so the seam has to find the row
        // in the playlist itself.
        context.playlist = Playlist{QStringLiteral("M1"), QStringLiteral("Music list"), {}, 0, tracks};
        context.trackID = tracks[current].id;
    }
};

// The source is a template argument, which makes the Subsonic and local files rigs distinct types
// for the typed suite although they share the fake store and the seam template.
template <PlaybackSource Source>
struct InAppRig {
    static constexpr PlaybackSource source = Source;
    static constexpr Refuses refuses{};
    FakeInAppStore store;
    InAppSourceQueue<FakeInAppStore> seam{Source, store};

    void fill(const QList<Track>& tracks, qsizetype current)
    {
        store.tracks = tracks;
        store.index = current;
    }
};

struct SpotifyRig {
    static constexpr PlaybackSource source = PlaybackSource::spotify;
    static constexpr Refuses refuses{};
    SpotifyQueueStore store{{}};
    SpotifyStoreQueue queue{store};
    SpotifySourceQueue seam{queue};

    SpotifyRig()
    {
        // The store is told that Spotify runs and gets a play handler that does nothing, so
        // starting and jumping work without the application.
        store.setIsSpotifyRunning([] { return true; });
        store.setPlayHandler([](const Track&) {});
    }
    void fill(const QList<Track>& tracks, qsizetype current) { store.start(tracks, int(current), std::nullopt); }
};

template <typename Rig>
class SourceQueueTable : public ::testing::Test {
protected:
    SourceQueueTable()
    {
        // Row 2 of five leaves two songs on each side of the playing one. These checks confirm the
        // starting state, without which the later expectations would mean nothing.
        rig.fill(songs, 2);
        EXPECT_EQ(order(), ids({0, 1, 2, 3, 4}));
        EXPECT_EQ(playing(), songs[2].id);
    }

    QStringList order() const
    {
        QStringList out;
        // The snapshot is held in a local so that it outlives the loop over its items.
        const QueueSnapshot snap = facade.snapshot();
        for (const QueueItem& item : snap.items()) {
            out << item.track().id;
        }
        return out;
    }
    QString playing() const
    {
        const QueueSnapshot snap = facade.snapshot();
        return snap.currentIndex() ? snap.items()[*snap.currentIndex()].track().id : QString();
    }
    // No current item reads as -1, which cannot be mistaken for a row.
    qsizetype current() const { return facade.snapshot().currentIndex().value_or(-1); }
    QStringList ids(std::initializer_list<int> indexes) const
    {
        QStringList out;
        for (int i : indexes) {
            out << songs[i].id;
        }
        return out;
    }
    // A new snapshot is taken on each call, so the index counts in the order as it is now, after
    // earlier edits.
    QueueItem item(qsizetype index) const { return facade.snapshot().items()[index]; }
    // The refusal of an operation the source cannot do leaves everything as it was.
    void expectUnchangedBy(bool done, const char* what)
    {
        // Compares with the order and row the constructor set up, so it can be used only before
        // the first edit that succeeds.
        EXPECT_FALSE(done) << what;
        EXPECT_EQ(order(), ids({0, 1, 2, 3, 4})) << what;
        EXPECT_EQ(current(), 2) << what;
    }

    // The constructor body and the facade both depend on this order: the rig is filled from the
    // songs, and the facade keeps the address of the rig's seam, so the rig has to be built before
    // it and destroyed after it.
    const QList<Track> songs = fiveSongs();
    Rig rig;
    QueueStore facade{{[] { return Rig::source; }, {&rig.seam}, [](const QString&, const QString&) {}}};
};

using Rigs = ::testing::Types<YouTubeRig, MusicRig, InAppRig<PlaybackSource::subsonic>,
                              InAppRig<PlaybackSource::localFiles>, SpotifyRig>;
TYPED_TEST_SUITE(SourceQueueTable, Rigs);

TYPED_TEST(SourceQueueTable, JumpMakesTheItemCurrent)
{
    this->facade.jump(this->item(4));
    EXPECT_EQ(this->order(), this->ids({0, 1, 2, 3, 4}));
    EXPECT_EQ(this->current(), 4);
}

TYPED_TEST(SourceQueueTable, RemovingBeforeAtOrAfterTheCurrentItemKeepsItPlaying)
{
    if (TypeParam::refuses.remove) {
        this->expectUnchangedBy(this->facade.remove(this->item(0)), "before");
        this->expectUnchangedBy(this->facade.remove(this->item(4)), "after");
        return;
    }
    // The playing item cannot be removed even where removal works; the row and the order stay.
    this->expectUnchangedBy(this->facade.remove(this->item(2)), "the playing item");
    ASSERT_TRUE(this->facade.remove(this->item(4)));
    EXPECT_EQ(this->order(), this->ids({0, 1, 2, 3}));
    EXPECT_EQ(this->current(), 2);
    // Removing a row before the current one shifts it from 2 to 1 while the same song plays on.
    ASSERT_TRUE(this->facade.remove(this->item(0)));
    EXPECT_EQ(this->order(), this->ids({1, 2, 3}));
    EXPECT_EQ(this->current(), 1);
    EXPECT_EQ(this->playing(), this->songs[2].id);
}

TYPED_TEST(SourceQueueTable, AnItemDroppedOnTheCurrentRowLandsBeforeIt)
{
    // Song 4 is taken out and put in at row 2, which pushes the playing song down to row 3. The
    // next move, from row 2 to row 0, stays wholly above the playing song, so that one keeps its
    // row.
    ASSERT_TRUE(this->facade.move(4, 2));
    EXPECT_EQ(this->order(), this->ids({0, 1, 4, 2, 3}));
    EXPECT_EQ(this->playing(), this->songs[2].id);
    ASSERT_TRUE(this->facade.move(2, 0));
    EXPECT_EQ(this->order(), this->ids({4, 0, 1, 2, 3}));
    EXPECT_EQ(this->playing(), this->songs[2].id);
}

TYPED_TEST(SourceQueueTable, ANewSongGoesAfterTheCurrentItemOrAtTheEnd)
{
    const Track next = numbered(QStringLiteral("next"));
    const Track last = numbered(QStringLiteral("last"));
    if (TypeParam::refuses.insert) {
        this->expectUnchangedBy(this->facade.enqueueNext(next, TypeParam::source), "play next");
        this->expectUnchangedBy(this->facade.enqueueLast(last, TypeParam::source), "add to queue");
        return;
    }
    ASSERT_TRUE(this->facade.enqueueNext(next, TypeParam::source));
    ASSERT_TRUE(this->facade.enqueueLast(last, TypeParam::source));
    // The next song lands at row 3, right behind the playing row 2, and the last one behind song
    // 4, giving seven rows.
    QStringList expected = this->ids({0, 1, 2});
    expected << next.id << this->ids({3, 4}) << last.id;
    EXPECT_EQ(this->order(), expected);
    EXPECT_EQ(this->current(), 2);
}

TYPED_TEST(SourceQueueTable, ASongAlreadyQueuedMovesToTheEndAndIsNotCopied)
{
    if (TypeParam::refuses.insert) {
        this->expectUnchangedBy(this->facade.enqueueLast(this->songs[3], TypeParam::source), "add to queue");
        return;
    }
    ASSERT_TRUE(this->facade.enqueueLast(this->songs[3], TypeParam::source));
    EXPECT_EQ(this->order(), this->ids({0, 1, 2, 4, 3}));
    EXPECT_EQ(this->current(), 2);
    // From before the current item: the playing song stays current.
    ASSERT_TRUE(this->facade.enqueueLast(this->songs[0], TypeParam::source));
    // Song 0 left from above the playing one, whose row drops from 2 to 1; the check is therefore
    // on the song and not on the row.
    EXPECT_EQ(this->order(), this->ids({1, 2, 4, 3, 0}));
    EXPECT_EQ(this->playing(), this->songs[2].id);
    // The playing song itself is never queued after itself.
    EXPECT_FALSE(this->facade.enqueueLast(this->songs[2], TypeParam::source));
    EXPECT_EQ(this->order(), this->ids({1, 2, 4, 3, 0}));
}

TYPED_TEST(SourceQueueTable, ClearEmptiesUpNext)
{
    ASSERT_TRUE(this->facade.clear());
    // The playing song leaves the list as well, not just the songs after it.
    EXPECT_TRUE(this->facade.snapshot().items().isEmpty());
    EXPECT_EQ(this->facade.upcomingCount(), 0);
}

} // namespace
} // namespace larkspin
