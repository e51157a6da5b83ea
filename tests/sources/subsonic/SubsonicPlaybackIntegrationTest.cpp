#include "core/async/ManualClock.h"
#include "playback/GstLocalAudioPlayer.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "tests/support/SupysonicFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdio>

namespace larkspin {
namespace {

using State = SubsonicConnection::ConnectionState;
using Mode = SubsonicConnection::SignInMode;

// The whole road against the real server: sign in with a password, load the
// library, search, star, then play two songs in the store's own GStreamer
// player through the relay, end to end.
class SubsonicPlaybackIntegrationTest : public test::SupysonicFixture {
protected:
    void SetUp() override
    {
        // The GStreamer backend, whatever the machine prefers; with no sound
        // server it plays into its automatic (possibly silent) sink.
        SupysonicFixture::SetUp();
    }

    void TearDown() override
    {
        store.reset();
        SupysonicFixture::TearDown();
    }

    SubsonicStore& makeStore()
    {
        auto audio = std::make_unique<GstLocalAudioPlayer>();
        player = audio.get();
        SubsonicStore::PlaybackDependencies deps;
        deps.player = std::move(audio);
        store = std::make_unique<SubsonicStore>(clock, session, std::move(deps));
        store->player().setStateListener([this](const QString& reason, const PlayerState&) { reasons.append(reason); });
        return *store;
    }

    // What the application sent to the server for one endpoint, as
    // "id:submission" pairs in the order they passed the proxy.
    QStringList scrobbles() const
    {
        QStringList seen;
        for (const QByteArray& target : proxy->targets()) {
            if (target.startsWith("/rest/scrobble")) {
                const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
                seen.append(query.queryItemValue("id") + ':' + query.queryItemValue("submission"));
            }
        }
        return seen;
    }

    static QStringList titles(const QList<Track>& tracks)
    {
        QStringList out;
        for (const Track& t : tracks) {
            out.append(t.title);
        }
        return out;
    }

    ManualClock clock;
    std::unique_ptr<SubsonicStore> store;
    LocalAudioPlayer* player = nullptr;
    QStringList reasons;
};

TEST_F(SubsonicPlaybackIntegrationTest, SignsInBrowsesStarsAndPlaysGaplesslyWithScrobbles)
{
    // The server already holds one starred song and one playlist of its own.
    const QJsonArray all = direct("search3", {{"query", ""}, {"songCount", "10"}})
                               .value("searchResult3").toObject().value("song").toArray();
    ASSERT_EQ(all.size(), 3);
    QHash<QString, QString> idByTitle;
    for (const QJsonValue& song : all) {
        idByTitle.insert(song.toObject().value("title").toString(), song.toObject().value("id").toString());
    }
    ASSERT_FALSE(direct("star", {{"id", idByTitle["Song 3"]}}).isEmpty());
    ASSERT_FALSE(direct("createPlaylist", {{"name", "Mix"}, {"songId", idByTitle["Song 2"]}}).isEmpty());

    // Sign in with the password: the connection test loads the playlists.
    SubsonicStore& s = makeStore();
    s.connection().setServerURL(proxy->base());
    s.connection().setUsername(user);
    QCoro::waitFor(s.connection().testConnection(Mode::password, QString::fromLatin1(password), {}, {}, {}));
    ASSERT_EQ(s.connection().connectionState(), State::connected()) << s.connection().connectionMessage().toStdString();
    QStringList listed;
    for (const Playlist& p : s.library().playlists()) {
        listed.append(p.id.startsWith("subsonic-") ? p.id : p.title);
    }
    EXPECT_EQ(listed, QStringList({"subsonic-favorites", "subsonic-library", "Mix"}));
    EXPECT_EQ(titles(s.library().favoritesPlaylist().items), QStringList({"Song 3"}));
    EXPECT_TRUE(s.library().isStarred(idByTitle["Song 3"]));

    // The library refresh walks the whole (small) library; nothing more to page.
    const Playlist library = s.library().playlists()[1];
    s.library().select(library);
    ASSERT_TRUE(test::waitUntil([&] { return !s.connection().isLoading() && s.library().selectedPlaylist()->items.size() == 3; }));
    EXPECT_FALSE(s.library().libraryHasMore());
    EXPECT_FALSE(s.library().libraryTruncated());
    EXPECT_EQ(s.library().libraryOffset(), 3);
    QCoro::waitFor(s.library().loadMoreLibrary());
    EXPECT_EQ(s.library().selectedPlaylist()->items.size(), 3);
    for (const Track& t : s.library().selectedPlaylist()->items) {
        ASSERT_TRUE(s.library().songMetadataByID().contains(t.id));
        EXPECT_EQ(s.library().songMetadataByID()[t.id].album, "Tones");
        EXPECT_EQ(t.sourceURL, "subsonic:" + t.id);
    }
    // The server's playlist is loaded when it is opened.
    s.library().select(s.library().playlists()[2]);
    ASSERT_TRUE(test::waitUntil([&] { return !s.connection().isLoading() && !s.library().selectedPlaylist()->items.isEmpty(); }));
    EXPECT_EQ(titles(s.library().selectedPlaylist()->items), QStringList({"Song 2"}));

    // Search, as quick search asks it.
    const QList<Track> found = QCoro::waitFor(s.library().searchLibrary(" Song 1 ", 100));
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().title, "Song 1");
    EXPECT_TRUE(QCoro::waitFor(s.library().searchLibrary("no such thing", 100)).isEmpty());

    // Star and unstar: answered at once, then confirmed by the server.
    const Track first = found.first();
    reasons.clear();
    s.library().setStarred(first, true);
    EXPECT_TRUE(s.library().isStarred(first.id));
    ASSERT_TRUE(test::waitUntil([&] { return reasons.contains("favourites-refreshed"); }, 5000));
    EXPECT_EQ(titles(s.library().favoritesPlaylist().items).size(), 2);
    EXPECT_EQ(direct("getStarred2").value("starred2").toObject().value("song").toArray().size(), 2);
    reasons.clear();
    s.library().setStarred(first, false);
    EXPECT_FALSE(s.library().isStarred(first.id));
    ASSERT_TRUE(test::waitUntil([&] { return reasons.contains("favourites-refreshed"); }, 5000));
    EXPECT_FALSE(s.library().isStarred(first.id));
    EXPECT_EQ(titles(s.library().favoritesPlaylist().items), QStringList({"Song 3"}));

    // Play Song 1 and Song 2 through the relay in the GStreamer player.
    QList<Track> queue;
    for (const QString& title : {"Song 1", "Song 2"}) {
        const auto it = std::find_if(library.items.cbegin(), library.items.cend(),
                                     [&](const Track& t) { return t.title == title; });
        ASSERT_NE(it, library.items.cend());
        queue.append(*it);
    }
    const QHash<QString, int> playsBefore = playCounts();
    ASSERT_EQ(playsBefore.size(), 3) << "the server's database could not be read";
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 firstEndedAt = -1;
    QObject::connect(player, &LocalAudioPlayer::itemFinished, store.get(), [&](LocalAudioPlayer::ItemId) {
        if (firstEndedAt < 0) {
            firstEndedAt = elapsed.nsecsElapsed();
        }
    });
    reasons.clear();
    s.player().playQueue(queue, 0, QStringLiteral("Search"));
    EXPECT_TRUE(reasons.contains("stream-started"));
    ASSERT_TRUE(s.player().preloadedTrack());
    EXPECT_EQ(s.player().preloadedTrack()->id, queue[1].id);
    ASSERT_TRUE(test::waitUntil([&] { return s.player().snapshotPlayerState().position > 0.2; }, 10'000))
        << "the first song never played: " << reasons.join(',').toStdString();
    EXPECT_EQ(s.player().snapshotPlayerState().state, "playing");
    EXPECT_EQ(s.player().snapshotPlayerState().track, "Song 1");
    EXPECT_EQ(s.player().snapshotPlayerState().album, "Tones");

    // The first song plays to its end; the preloaded one takes over at once.
    ASSERT_TRUE(test::waitUntil([&] { return firstEndedAt >= 0; }, 10'000));
    ASSERT_TRUE(test::waitUntil([&] { return player->currentTime() > 0; }, 10'000, 1));
    const double startMs = double(elapsed.nsecsElapsed() - firstEndedAt) / 1e6;
    // The gap is a figure for the reader, not a check: on a loaded machine any
    // bound would fail for reasons that are not ours.
    std::printf("[ figures  ] next preloaded song moving %.1f ms after the previous ended\n", startMs);
    // The store hears of the end a turn after the player does (the queue
    // player takes the player's reports queued), and the next song is often
    // moving before that turn has come: wait for the store's own report.
    ASSERT_TRUE(test::waitUntil([&] { return reasons.contains("gapless-advance"); }, 10'000))
        << reasons.join(',').toStdString();
    EXPECT_EQ(reasons.count("play-current-selected"), 1); // no new stream for the second song
    EXPECT_EQ(s.player().queueIndex(), 1);
    EXPECT_EQ(s.player().activeTrackId(), std::optional<QString>(queue[1].id));
    EXPECT_EQ(s.player().snapshotPlayerState().track, "Song 2");
    EXPECT_EQ(s.player().snapshotPlayerState().state, "playing");

    // The second (last) song ends: playback stops and names it still.
    ASSERT_TRUE(test::waitUntil([&] { return reasons.contains("deactivate-playback"); }, 10'000));
    EXPECT_EQ(s.player().snapshotPlayerState().state, "idle");
    EXPECT_EQ(s.player().snapshotPlayerState().track, "Song 2");
    EXPECT_EQ(s.connection().connectionState(), State::connected());

    // The server heard it all: a "now playing" and a submission per song,
    // through the proxy that only passes a valid token; its own play count
    // (kept per stream) went up for both and for nothing else.
    const QStringList expected{queue[0].id + ":false", queue[0].id + ":true", queue[1].id + ":false",
                               queue[1].id + ":true"};
    ASSERT_TRUE(test::waitUntil([&] { return scrobbles().size() >= 4; }, 5000)) << scrobbles().join(',').toStdString();
    QStringList seen = scrobbles();
    seen.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(seen, sorted);
    EXPECT_EQ(proxy->refused(), 0);
    const QHash<QString, int> plays = playCounts();
    EXPECT_GT(plays.value("Song 1"), playsBefore.value("Song 1"));
    EXPECT_GT(plays.value("Song 2"), playsBefore.value("Song 2"));
    EXPECT_EQ(plays.value("Song 3"), playsBefore.value("Song 3"));
    const QJsonArray nowPlaying = direct("getNowPlaying").value("nowPlaying").toObject().value("entry").toArray();
    ASSERT_EQ(nowPlaying.size(), 1);
    EXPECT_EQ(nowPlaying[0].toObject().value("username").toString(), user);
    for (const QByteArray& target : proxy->targets()) {
        const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
        EXPECT_FALSE(query.hasQueryItem("p")) << target.toStdString(); // the password never travels
    }
}

} // namespace
} // namespace larkspin
