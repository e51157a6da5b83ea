#include "library/PlaylistStore.h"

#include "core/async/ManualClock.h"
#include "library/LibraryStore.h"
#include "library/PlaylistOrderStore.h"
#include "tests/library/QueueFakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::idsOf;

// Video IDs of the 11 characters a watch address carries.
QString vid(int n)
{
    return QStringLiteral("video%1").arg(n, 6, 10, QLatin1Char('0'));
}

Playlist runList(int count, const QString& id = QStringLiteral("PL1"))
{
    Playlist p;
    p.id = id;
    p.title = QStringLiteral("List ") + id;
    for (int i = 0; i < count; ++i) {
        Track t;
        t.id = QStringLiteral("t%1").arg(i);
        t.videoID = vid(i);
        t.title = QStringLiteral("Track %1").arg(i);
        p.items << t;
    }
    return p;
}

struct RunWorld {
    QTemporaryDir dir;
    ManualClock clock;
    QStringList logs;
    QList<qsizetype> draws; // the random source's answers, in order
    PlaylistOrderStore order{dir.path(), clock, [](const QString&, const QString&) {}};
    PlaylistStore store{clock, test::storeDeps(
                                   &order, [this](const QString& m, const QString&) { logs << m; },
                                   [this](qsizetype bound) {
                                       const qsizetype d = draws.isEmpty() ? 0 : draws.takeFirst();
                                       return std::min(d, bound - 1);
                                   })};

    std::optional<qsizetype> current() { return store.currentTrackIndex(*store.activePlaylist()); }
};

TEST(PlaylistStoreTest, NavigationStaysInsideTheListAndShuffleNeverRepeatsTheCurrentTrack)
{
    RunWorld w;
    const Playlist list = runList(4);
    w.store.activatePlaylist(list, list.items[2], std::nullopt);
    EXPECT_EQ(w.current(), 2);
    EXPECT_EQ(w.store.peekNextTrack()->id, QStringLiteral("t3"));
    EXPECT_EQ(w.store.advance(list, +1)->id, QStringLiteral("t3"));
    EXPECT_EQ(w.store.peekNextTrack(), std::nullopt) << "no wrap, even for a peek";
    EXPECT_EQ(w.store.advance(list, +1), std::nullopt);
    EXPECT_EQ(w.current(), 3) << "a refused step moves nothing";
    w.store.activatePlaylist(list, list.items[0], 0);
    EXPECT_EQ(w.store.advance(list, -1), std::nullopt);

    // Shuffle: a drawn current track gives the one after it; direction is ignored.
    w.store.setShuffleEnabled(true);
    w.draws = {0, 2};
    EXPECT_EQ(w.store.advance(list, -1)->id, QStringLiteral("t1"));
    EXPECT_EQ(w.store.advance(list, -1)->id, QStringLiteral("t2"));
    EXPECT_EQ(w.store.peekNextTrack(), std::nullopt);
    // Repeat all under shuffle draws among the others only.
    w.draws = {2};
    EXPECT_EQ(w.store.restartTrackForRepeat(list)->id, QStringLiteral("t3"));
    const Playlist one = runList(1, QStringLiteral("ONE"));
    w.store.activatePlaylist(one, one.items[0], 0);
    EXPECT_EQ(w.store.restartTrackForRepeat(one)->id, QStringLiteral("t0"));
    EXPECT_EQ(w.store.advance(one, +1)->id, QStringLiteral("t0"));
    // Without shuffle, repeat all starts again at the first track.
    w.store.setShuffleEnabled(false);
    w.store.activatePlaylist(list, list.items[3], 3);
    EXPECT_EQ(w.store.restartTrackForRepeat(list)->id, QStringLiteral("t0"));
    EXPECT_EQ(w.store.currentTrack(list)->id, QStringLiteral("t0"));
}

TEST(PlaylistStoreTest, ARunStartsAtTheChosenIndexAndKeepsTheCopyThatPlays)
{
    RunWorld w;
    Playlist list = runList(4);
    list.items[3] = list.items[1]; // the same video twice
    // An index inside the list wins over the track given.
    w.store.activatePlaylist(list, list.items[0], 3);
    EXPECT_EQ(w.store.activeTrackIndex(), 3);
    EXPECT_EQ(w.store.activeTrackId(), vid(1));
    EXPECT_EQ(w.current(), 3) << "the second copy, not the first";
    EXPECT_TRUE(w.logs.contains(QStringLiteral("queue track-set source=youtube playlist=PL1 track=%1 index=3 "
                                               "reason=track-tap").arg(vid(1))));
    // A track the list does not hold plays without an index.
    Track stranger;
    stranger.id = QStringLiteral("zz");
    w.store.activatePlaylist(list, stranger, 99);
    EXPECT_EQ(w.store.activeTrackIndex(), std::nullopt);
    EXPECT_EQ(w.store.activeTrackId(), QStringLiteral("zz"));
    EXPECT_TRUE(w.logs.last().contains(QStringLiteral("index=-1")));
    // No current index: next goes to the second item.
    EXPECT_EQ(w.store.advance(list, +1)->id, QStringLiteral("t1"));

    w.store.setShuffleEnabled(true);
    w.store.deactivatePlaylistPlayback(QStringLiteral("manual-exit"));
    w.store.deactivatePlaylistPlayback(QStringLiteral("manual-exit"));
    EXPECT_EQ(w.logs.last(), QStringLiteral("queue exit source=youtube playlist=none reason=manual-exit"));
    EXPECT_FALSE(w.store.isShuffleEnabled());
    EXPECT_EQ(w.store.activePlaylist(), std::nullopt);
}

TEST(PlaylistStoreTest, TheOverlayTakesEditsAndKeepsTheCurrentPosition)
{
    RunWorld w;
    const Playlist list = runList(10);
    w.store.select(list);
    w.store.activatePlaylist(list, list.items[3], 3);

    // Moving the playing item: it goes on playing where it lands.
    ASSERT_TRUE(w.store.moveQueueItem(3, 6));
    EXPECT_EQ(w.store.activePlaylistId(), QStringLiteral("mix-queue"));
    EXPECT_EQ(w.store.queueSourcePlaylistId(), QStringLiteral("PL1"));
    EXPECT_TRUE(w.logs.contains(QStringLiteral("queue overlay source=youtube from=PL1 tracks=10 index=3")));
    EXPECT_EQ(w.current(), 6);
    // An item from before the playing one to after it lowers its position.
    ASSERT_TRUE(w.store.moveQueueItem(0, 9));
    EXPECT_EQ(w.current(), 5);
    EXPECT_EQ(w.store.activeTrackId(), vid(3));
    // The playing item is never removed; one before it lowers the position.
    EXPECT_FALSE(w.store.removeQueueItem(5));
    EXPECT_FALSE(w.store.removeQueueItem(10));
    ASSERT_TRUE(w.store.removeQueueItem(1));
    EXPECT_EQ(w.current(), 4);
    EXPECT_EQ(w.store.activePlaylist()->items.size(), 9);
    EXPECT_EQ(w.store.customPlaylists().value(QStringLiteral("PL1")).items, list.items) << "the list stays";

    // The page showing the overlay loses it when another list starts.
    w.store.select(*w.store.activePlaylist());
    const Playlist other = runList(2, QStringLiteral("PL2"));
    w.store.activatePlaylist(other, other.items[0], 0);
    EXPECT_FALSE(w.store.customPlaylists().contains(QStringLiteral("mix-queue")));
    EXPECT_EQ(w.store.queueSourcePlaylistId(), std::nullopt);
    EXPECT_EQ(w.store.selectedPlaylist(), std::nullopt);
    // With nothing running there is nothing to edit.
    w.store.deactivatePlaylistPlayback(QStringLiteral("manual-exit"));
    EXPECT_FALSE(w.store.moveQueueItem(0, 1));
    EXPECT_EQ(w.store.materialiseQueueOverlay(), std::nullopt);
}

TEST(PlaylistStoreTest, ListsShowInDisplayOrderWithTheUsersOrderLaidOver)
{
    const auto named = [](const char* id, const char* title) {
        Playlist p;
        p.id = QString::fromUtf8(id);
        p.title = QString::fromUtf8(title);
        return p;
    };
    const QList<Playlist> lists = {named("mine-b", "beta"),        named("yt-chart-US", "Top 100 · US"),
                                   named("yt-chart-GLOBAL", "Top"), named("mine-a", "Alpha"),
                                   named("yt-liked", "Liked"),      named("yt-chart-DE", "Top 100 · DE")};
    QStringList ids;
    for (const Playlist& p : PlaylistRunPolicy::orderedForDisplay(lists)) {
        ids << p.id;
    }
    EXPECT_EQ(ids, (QStringList{"yt-liked", "yt-chart-DE", "yt-chart-US", "yt-chart-GLOBAL", "mine-a", "mine-b"}));

    // The cached lists come back ordered, with the saved track order.
    QTemporaryDir dir;
    ManualClock clock;
    LibraryStore library(dir.path());
    PlaylistOrderStore order(dir.path(), clock);
    Playlist mine = runList(3, QStringLiteral("mine"));
    mine.title = QStringLiteral("a list");
    for (Track& t : mine.items) {
        t.videoID = t.id; // the cache keeps one identity per track
    }
    library.savePlaylists({mine, named("yt-liked", "Liked")});
    order.setOrder({"t2", "t0"}, QStringLiteral("yt:mine"));
    PlaylistStore store(clock, test::storeDeps(&order, [](const QString&, const QString&) {}, {}, &library));
    ASSERT_EQ(store.playlists().size(), 2);
    EXPECT_EQ(store.playlists()[0].id, QStringLiteral("yt-liked"));
    EXPECT_EQ(idsOf(store.playlists()[1].items), (QStringList{"t2", "t0", "t1"}));

    // A drag is saved and laid over the list at once; the overlay never gets one.
    store.select(store.playlists()[1]);
    store.applyUserReorder(QStringLiteral("mine"), {"t1", "t2", "t0"});
    EXPECT_EQ(idsOf(store.playlists()[1].items), (QStringList{"t1", "t2", "t0"}));
    EXPECT_EQ(idsOf(store.selectedPlaylist()->items), (QStringList{"t1", "t2", "t0"}));
    store.applyUserReorder(QStringLiteral("mix-queue"), {"t0"});
    order.waitForWrites();
    PlaylistOrderStore reread(dir.path(), clock);
    EXPECT_EQ(idsOf(reread.apply(mine, "yt:mine").items), (QStringList{"t1", "t2", "t0"}));
    EXPECT_EQ(reread.apply(runList(1, "mix-queue"), "yt:mix-queue").items, runList(1, "mix-queue").items);
}

} // namespace
} // namespace larkspin
