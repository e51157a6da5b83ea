/*
 * Drives the Music playlist store over a scripted library and checks what it publishes: the lists,
 * their tracks, the selection and the log lines. A test fills listed and tracksByPlaylist, calls
 * make(), acts on the store, then calls settle() before it looks at loaded results. The library
 * callbacks run on the queue and read the scripted data under the fixture's mutex, while answers
 * are applied when the test processes Qt events. Saved orders belong to the fixture and not to the
 * store, so a second make() in one test sees what the first store saved.
 */
#include "library/MusicPlaylistStore.h"

#include "core/async/ManualClock.h"
#include "core/async/SerialQueue.h"
#include "library/PlaylistOrderStore.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace larkspin {
namespace {

// Leaves items empty, so selecting the result makes the store read its tracks from the library.
Playlist userPlaylist(const QString& id, const QString& title)
{
    Playlist p;
    p.id = id;
    p.title = title;
    return p;
}

Track musicTrack(const QString& id)
{
    Track t;
    t.id = id;
    t.title = QStringLiteral("Song ") + id;
    t.videoID = id;
    return t;
}

QStringList ids(const QList<Playlist>& playlists)
{
    QStringList out;
    for (const Playlist& p : playlists) {
        out << p.id;
    }
    return out;
}

QStringList ids(const QList<Track>& tracks)
{
    QStringList out;
    for (const Track& t : tracks) {
        out << t.id;
    }
    return out;
}

// The store over a scripted library whose reads run on a real queue, as the
// app's do; the test waits for the queue and the answers' turn.
class MusicPlaylistStoreTest : public ::testing::Test {
protected:
    // orders is built from dir and clock, so both must stay declared above it. store is declared
    // last and is therefore destroyed first, while the queue and the data its callbacks use still
    // exist.
    MusicPlaylistStoreTest() : orders(dir.path(), clock)
    {
        clock.setNow(Clock::TimePoint(std::chrono::milliseconds(1'800'000'000'000)));
    }

    MusicPlaylistStore& make()
    {
        // The library callbacks run on the queue's thread, so they lock before touching the
        // scripted data. A second make() builds the new store before the assignment destroys the
        // old one; a test that needs the old one gone first calls store.reset().
        store = std::make_unique<MusicPlaylistStore>(MusicPlaylistStore::Services{
            .library = {queue,
                        [this] {
                            std::lock_guard lock(mutex);
                            return listed;
                        },
                        [this](const QString& id) {
                            std::lock_guard lock(mutex);
                            // Counts the favourites' read as well, so a test that counts reads of
                            // user playlists takes a baseline after the list has loaded.
                            ++trackReads;
                            return tracksByPlaylist.value(id);
                        }},
            .orders = orders,
            .clock = clock,
            .removeDuplicateQueues = [this](const QString& name) { removed << name; },
            .musicLog = [this](const QString& line) {
                std::lock_guard lock(mutex);
                musicLines << line;
            },
            .log = [this](const QString& line, const QString& category) { appLines << category + u": "_qs + line; },
        });
        return *store;
    }
    // A load's answer starts the favourites' read on its turn: wait for the
    // queue and the answers' turns until both are quiet.
    void settle()
    {
        // The queue must be idle before events are processed, or an answer might not be posted
        // yet. A list load takes two rounds: the first delivers the playlists and queues the
        // favourites' read, the second delivers those tracks.
        for (int i = 0; i < 4; ++i) {
            queue.waitForIdle();
            QCoreApplication::processEvents();
        }
    }
    QStringList musicLog()
    {
        std::lock_guard lock(mutex);
        return musicLines;
    }

    QTemporaryDir dir;
    ManualClock clock;
    PlaylistOrderStore orders;
    SerialQueue queue{QStringLiteral("test.musicLibrary")};
    std::mutex mutex;
    QList<Playlist> listed;
    QHash<QString, QList<Track>> tracksByPlaylist;
    // Atomic because the queue raises it while tests read it without the mutex.
    std::atomic<int> trackReads = 0;
    QStringList removed;
    QStringList musicLines;
    QStringList appLines;
    std::unique_ptr<MusicPlaylistStore> store;
};

TEST_F(MusicPlaylistStoreTest, TheListHeadsWithFavouritesAndLibraryAndNeverShowsTheScratchQueue)
{
    // Four playlists go in and only p1 is shown as a user playlist: both scratch queues are
    // dropped, and so is the entry whose id is already taken by the built-in Library.
    listed = {userPlaylist(u"p1"_qs, u"Road"_qs), userPlaylist(u"q1"_qs, u"Larkspin Queue"_qs),
              userPlaylist(u"q2"_qs, u"Larkspin Queue"_qs), userPlaylist(u"music-library"_qs, u"Library copy"_qs)};
    MusicPlaylistStore& s = make();
    s.loadPlaylists();
    // The answer is applied only when events are processed, so both flags are still up here
    // however fast the queue was.
    EXPECT_TRUE(s.isLoading());
    EXPECT_TRUE(s.isLibraryLoading());
    settle();

    EXPECT_EQ(ids(s.playlists()), (QStringList{u"music-favorites"_qs, u"music-library"_qs, u"p1"_qs}));
    EXPECT_EQ(s.playlists().at(0).title, u"Favourites"_qs);
    EXPECT_EQ(s.playlists().at(1).title, u"Library"_qs);
    EXPECT_FALSE(s.isLoading());
    EXPECT_FALSE(s.isLibraryLoading());
    // Two copies of the scratch queue lead to one clean-up call with their shared name, not one
    // call for each copy.
    EXPECT_EQ(removed, QStringList{u"Larkspin Queue"_qs});
    const QStringList lines = musicLog();
    EXPECT_TRUE(lines.contains(u"music scratch queue duplicates=2; removing extras"_qs)) << lines.join(u'\n').toStdString();
    // The count of 4 is taken before anything is filtered out. The time after it varies from run
    // to run, so only the start of the line is compared.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith(u"music library fetch kind=playlists count=4 ms="_qs); }));
}

TEST_F(MusicPlaylistStoreTest, AnAppWithNothingToListGivesTheTwoBuiltInsAndTheLovedTracksFillFavourites)
{
    MusicPlaylistStore& s = make();
    s.loadPlaylists();
    settle();
    EXPECT_EQ(ids(s.playlists()), (QStringList{u"music-favorites"_qs, u"music-library"_qs}));
    EXPECT_TRUE(s.playlists().at(0).items.isEmpty()) << "no loved tracks leaves Favourites as it was";

    {
        std::lock_guard lock(mutex);
        tracksByPlaylist.insert(u"music-favorites"_qs, {musicTrack(u"a"_qs), musicTrack(u"b"_qs)});
    }
    // Selected while still empty, so that the next load has two places to fill: the entry in the
    // list and the selected playlist.
    s.select(s.playlists().at(0));
    s.loadPlaylists();
    settle();
    EXPECT_EQ(ids(s.playlists().at(0).items), (QStringList{u"a"_qs, u"b"_qs}));
    ASSERT_TRUE(s.selectedPlaylist());
    EXPECT_EQ(ids(s.selectedPlaylist()->items), (QStringList{u"a"_qs, u"b"_qs}));
}

TEST_F(MusicPlaylistStoreTest, SelectingLoadsTracksOnceAndALateLoadNeverTakesANewerSelection)
{
    // The two built-in lists come first, so p1 is at index 2 and p2 at index 3 below.
    listed = {userPlaylist(u"p1"_qs, u"Road"_qs), userPlaylist(u"p2"_qs, u"Rain"_qs)};
    tracksByPlaylist.insert(u"p1"_qs, {musicTrack(u"1"_qs), musicTrack(u"2"_qs)});
    tracksByPlaylist.insert(u"p2"_qs, {musicTrack(u"3"_qs)});
    MusicPlaylistStore& s = make();
    s.loadPlaylists();
    settle();
    const int readsAfterList = trackReads;

    // p2 loads; then p1 is picked and, before its tracks land, p2 again (it
    // carries its tracks, so nothing is read): the user's last pick stays.
    s.select(s.playlists().at(3));
    settle();
    s.select(s.playlists().at(2));
    // No settle() between the two picks: p1's answer must still be outstanding when p2 is picked
    // again.
    EXPECT_TRUE(s.isLoading());
    s.select(s.playlists().at(3));
    settle();
    ASSERT_TRUE(s.selectedPlaylist());
    EXPECT_EQ(s.selectedPlaylist()->id, u"p2"_qs);
    EXPECT_EQ(ids(s.selectedPlaylist()->items), QStringList{u"3"_qs});
    EXPECT_EQ(ids(s.playlists().at(2).items), (QStringList{u"1"_qs, u"2"_qs})) << "p1's entry keeps its tracks";
    EXPECT_FALSE(s.isLoading());
    EXPECT_TRUE(s.customPlaylists().isEmpty());
    // The two extra reads are p1's and p2's first ones; picking p2 a second time adds none.
    EXPECT_EQ(trackReads, readsAfterList + 2) << "a playlist that carries its tracks is not read again";

    // One that is not listed is kept aside under its id.
    Playlist outside = userPlaylist(u"x"_qs, u"Elsewhere"_qs);
    outside.items = {musicTrack(u"9"_qs)};
    s.select(outside);
    EXPECT_EQ(s.customPlaylists().keys(), QStringList{u"x"_qs});
    EXPECT_EQ(s.playlist(u"x"_qs)->title, u"Elsewhere"_qs);
}

TEST_F(MusicPlaylistStoreTest, AUserOrderIsSavedAndShownOnlyForUserPlaylists)
{
    listed = {userPlaylist(u"p1"_qs, u"Road"_qs)};
    tracksByPlaylist.insert(u"p1"_qs, {musicTrack(u"1"_qs), musicTrack(u"2"_qs), musicTrack(u"3"_qs)});
    MusicPlaylistStore& s = make();
    s.loadPlaylists();
    settle();
    // Selecting loads p1's three tracks, so that the reorder has both a list entry and a selection
    // to rearrange.
    s.select(s.playlists().at(2));
    settle();

    s.applyUserReorder(u"p1"_qs, {u"3"_qs, u"1"_qs, u"2"_qs});
    EXPECT_EQ(ids(s.playlists().at(2).items), (QStringList{u"3"_qs, u"1"_qs, u"2"_qs}));
    EXPECT_EQ(ids(s.selectedPlaylist()->items), (QStringList{u"3"_qs, u"1"_qs, u"2"_qs}));
    EXPECT_EQ(appLines, QStringList{u"queue: queue reorder persisted source=music playlist=p1 tracks=3"_qs});

    // The order outlives the store, and a new load of the playlist wears it.
    store.reset();
    MusicPlaylistStore& again = make();
    again.loadPlaylists();
    settle();
    again.select(again.playlists().at(2));
    settle();
    EXPECT_EQ(ids(again.selectedPlaylist()->items), (QStringList{u"3"_qs, u"1"_qs, u"2"_qs}));

    // Emptied so that a line found below could only come from reordering the two built-in lists.
    appLines.clear();
    again.applyUserReorder(u"music-library"_qs, {u"2"_qs});
    again.applyUserReorder(u"music-favorites"_qs, {u"2"_qs});
    EXPECT_TRUE(appLines.isEmpty());
    EXPECT_EQ(orders.apply(userPlaylist(u"music-library"_qs, {}), u"music:music-library"_qs).items.size(), 0);
}

TEST_F(MusicPlaylistStoreTest, AStoreThatGoesBeforeItsReadEndsAppliesNothing)
{
    listed = {userPlaylist(u"p1"_qs, u"Road"_qs)};
    std::mutex gate;
    // Blocks the serial queue: the job below waits for this lock, so the store's read, queued
    // behind it, cannot begin until the store is gone.
    gate.lock();
    queue.async([&gate] { std::lock_guard hold(gate); });
    MusicPlaylistStore& s = make();
    s.loadPlaylists();
    // From here on s refers to a destroyed object and must not be used.
    store.reset();
    // Has to come before settle(), which would otherwise wait for a job that is itself waiting for
    // this thread. settle() then also sees that job finish before gate goes out of scope.
    gate.unlock();
    settle();
    // Under the sanitizer preset a read that reached the gone store fails here.
    EXPECT_EQ(trackReads, 0) << "the favourites' read starts only from an applied list";
}

} // namespace
} // namespace larkspin
