#include "sources/subsonic/SubsonicStore.h"

#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrlQuery>

#include <functional>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::LoopbackHttpServer;

using test::FakeAudioPlayer;

Track song(const QString& id)
{
    return Track{id, QStringLiteral("Song ") + id, QStringLiteral("Artist"), {}, {}, id, QStringLiteral("subsonic:") + id};
}

QList<Track> songs(int count)
{
    QList<Track> list;
    for (int i = 0; i < count; ++i) {
        list.append(song(QStringLiteral("s%1").arg(i)));
    }
    return list;
}

class SubsonicPlaybackTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
        server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, okBody});
        server.on("/rest/scrobble.view", LoopbackHttpServer::Reply{200, "OK", {}, okBody});
        ASSERT_TRUE(signInTo(server.port()));
        makeStore();
    }
    // A store as a launch makes it: no song, no queue, the player holding nothing.
    void makeStore()
    {
        store.reset();
        reasons.clear();
        auto owned = std::make_unique<FakeAudioPlayer>();
        player = owned.get();
        SubsonicStore::PlaybackDependencies deps;
        deps.player = std::move(owned);
        deps.localTrackChanged = [this] { ++trackChanges; };
        store = std::make_unique<SubsonicStore>(clock, session, std::move(deps));
        store->player().setStateListener([this](const QString& reason, const PlayerState&) { reasons.append(reason); });
    }
    void TearDown() override
    {
        store.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // Scrobble calls the server has seen, as "id:submission".
    QStringList scrobbles(int atLeast)
    {
        QElapsedTimer timer;
        timer.start();
        while (server.requestsTo("/rest/scrobble.view").size() < atLeast && timer.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QStringList seen;
        for (const auto& request : server.requestsTo("/rest/scrobble.view")) {
            const QUrlQuery query(request.url);
            seen.append(query.queryItemValue("id") + ':' + query.queryItemValue("submission"));
        }
        return seen;
    }

    // The server's "now playing" calls for one song, once there are at least
    // `atLeast` of them (or the wait is over).
    int nowPlayingCalls(const QString& id, int atLeast)
    {
        QElapsedTimer timer;
        timer.start();
        int seen = 0;
        while ((seen = int(scrobbles(0).count(id + ":false"))) < atLeast && timer.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return seen;
    }

    static inline const QByteArray okBody = R"({"subsonic-response":{"status":"ok"}})";
    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    LoopbackHttpServer server;
    ManualClock clock;
    std::unique_ptr<SubsonicStore> store;
    FakeAudioPlayer* player = nullptr;
    int trackChanges = 0;
    QStringList reasons;
};

TEST_F(SubsonicPlaybackTest, StreamStartsThroughTheRelayAndPreloadsTheNextSong)
{
    store->player().playQueue(songs(3), 0, QStringLiteral("Search"));
    ASSERT_TRUE(player->current);
    const QUrl source(player->current->source);
    EXPECT_EQ(source.host(), "127.0.0.1");
    EXPECT_NE(source.port(), server.port()); // the relay, never the signed server address
    EXPECT_FALSE(player->current->source.contains("t0ken"));
    EXPECT_TRUE(player->playing);
    ASSERT_TRUE(store->player().preloadedTrack());
    EXPECT_EQ(store->player().preloadedTrack()->id, "s1");
    EXPECT_EQ(trackChanges, 1);
    EXPECT_TRUE(reasons.contains("stream-started"));
    const PlayerState state = store->player().snapshotPlayerState();
    EXPECT_EQ(state.state, "playing");
    EXPECT_EQ(state.url, "subsonic:s0");
    EXPECT_EQ(state.refreshURL, "subsonic:s0");
}

TEST_F(SubsonicPlaybackTest, EndOfSongScrobblesAndHandsOverToThePreloadedSong)
{
    store->player().playQueue(songs(2), 0, std::nullopt);
    const auto preloaded = player->nextItem->id;
    reasons.clear();
    player->finishCurrent();
    EXPECT_EQ(store->player().queueIndex(), 1);
    EXPECT_EQ(store->player().activeTrackId(), std::optional<QString>("s1"));
    EXPECT_EQ(player->current->id, preloaded); // no new stream was opened
    EXPECT_EQ(trackChanges, 1);                // a gapless change keeps the speed
    EXPECT_TRUE(reasons.contains("gapless-advance"));
    const QStringList seen = scrobbles(3);
    EXPECT_TRUE(seen.contains("s0:false"));
    EXPECT_TRUE(seen.contains("s0:true"));
    EXPECT_TRUE(seen.contains("s1:false"));

    // The last song ends: the queue is forgotten but the snapshot still names it.
    player->finishCurrent();
    EXPECT_TRUE(store->player().queue().isEmpty());
    EXPECT_FALSE(store->player().activeTrackId());
    EXPECT_TRUE(reasons.contains("deactivate-playback"));
    const PlayerState state = store->player().snapshotPlayerState();
    EXPECT_EQ(state.state, "idle");
    EXPECT_EQ(state.track, "Song s1");
}

TEST_F(SubsonicPlaybackTest, FailureRestartsOnceAtThePositionThenSkipsAndStopsOnTheLastEntry)
{
    store->player().playQueue(songs(2), 0, std::nullopt);
    player->time = 42;
    player->failCurrent();
    EXPECT_EQ(store->player().queueIndex(), 0); // restarted, same entry
    player->readyCurrent();
    ASSERT_FALSE(player->seeks.isEmpty());
    EXPECT_EQ(player->seeks.last(), 42);

    player->time = 0.5;
    player->failCurrent(); // the same song fails again later in the play: skip
    EXPECT_EQ(store->player().queueIndex(), 1);

    player->time = 0.5;
    player->failCurrent(); // restart without a resume seek (not above 1 s)
    const qsizetype seeksBefore = player->seeks.size();
    player->readyCurrent();
    EXPECT_EQ(player->seeks.size(), seeksBefore);
    reasons.clear();
    player->failCurrent(); // last entry: stop, keep the queue
    EXPECT_TRUE(reasons.contains("stream-failed"));
    EXPECT_EQ(store->player().queue().size(), 2);
    EXPECT_FALSE(player->current);
}

TEST_F(SubsonicPlaybackTest, FiveFailuresWithoutAReadyItemStopWithTheServerMessage)
{
    store->player().playQueue(songs(10), 0, std::nullopt);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(player->current) << i;
        player->failCurrent();
    }
    EXPECT_TRUE(reasons.contains("stream-failed-repeatedly"));
    const QString message = QStringLiteral("Songs from the server could not be played. Is the server still running?");
    EXPECT_EQ(store->connection().connectionState(), SubsonicConnection::ConnectionState::error(message));
    EXPECT_FALSE(player->current);
    EXPECT_EQ(store->player().stoppedMessage(), message) << "the panel says why the songs stopped";

    store->player().playQueue(songs(2), 0, std::nullopt);
    EXPECT_EQ(store->player().stoppedMessage(), std::nullopt) << "while a song plays, no stop message";
}

TEST_F(SubsonicPlaybackTest, APlaylistOrQueueStartsWhereTheServersRulesSay)
{
    Playlist playlist{QStringLiteral("p"), QStringLiteral("P"), {}, 0, songs(4)};
    store->activatePlaylist(playlist, song("zz"), std::nullopt);
    EXPECT_EQ(store->player().queueIndex(), 0); // a track not in the playlist starts at 0
    store->activatePlaylist(playlist, song("s3"), 1);
    EXPECT_EQ(store->player().queueIndex(), 1); // a valid start index wins over the track

    store->player().playQueue(songs(4), 7, std::nullopt);
    EXPECT_EQ(store->player().queueIndex(), 0);
    store->player().playQueue({}, 0, std::nullopt);
    EXPECT_EQ(store->player().queue().size(), 4);

    // The transport and queue edits both sources share: InAppPlayerStoreTest.
}

TEST_F(SubsonicPlaybackTest, ResumeReopensACurrentItemThatFailed)
{
    store->player().playQueue(songs(3), 1, std::nullopt);
    // The song fails while the sign-in is gone, so its retry cannot be
    // prepared: the failed item stays the current one.
    ASSERT_TRUE(QCoro::waitFor(credentialStore.clear()));
    player->failCurrent();
    ASSERT_TRUE(store->player().queuePlayer().currentItemFailed());
    const auto failed = player->current->id;

    ASSERT_TRUE(signInTo(server.port()));
    reasons.clear();
    store->player().resume();
    ASSERT_TRUE(player->current);
    EXPECT_NE(player->current->id, failed) << "a failed item is opened again, not asked to play";
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(store->player().queuePlayer().currentItemFailed());
    EXPECT_EQ(store->player().queueIndex(), 1);
    EXPECT_TRUE(reasons.contains("stream-started"));
}

TEST_F(SubsonicPlaybackTest, APlayRequestReopensTheSongThePlayerNoLongerHolds)
{
    PlayerState restored;
    restored.track = "Song s7";
    restored.artist = "Artist";
    restored.album = "Album";
    restored.state = "paused";
    restored.url = "subsonic:s7";
    restored.artURL = "file:///covers/s7.jpg";
    restored.position = 61;
    restored.duration = 200;

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString song;
        int startsBefore; // of the song, while arranging
    };
    const Case cases[] = {
        {"relaunch", [&] { store->player().restoreSong(restored); }, "s7", 0},
        {"last song ended",
         [&] {
             store->player().playQueue(songs(2), 1, std::nullopt);
             player->finishCurrent();
         },
         "s1", 1},
        {"stop that kept the queue",
         [&] {
             store->player().playQueue(songs(3), 1, std::nullopt);
             store->player().stopPlayback();
         },
         "s1", 1},
    };
    for (const Case& c : cases) {
        for (const bool toggle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (toggle ? " / toggle" : " / resume"));
            makeStore();
            const int earlier = nowPlayingCalls(c.song, 0);
            c.arrange();
            ASSERT_FALSE(player->current);
            const PlayerState before = store->player().snapshotPlayerState();
            EXPECT_EQ(before.url, "subsonic:" + c.song);
            EXPECT_EQ(before.state, "idle");

            toggle ? store->player().togglePlayPause() : store->player().resume();
            ASSERT_TRUE(player->current);
            EXPECT_TRUE(player->isPlaying());
            ASSERT_FALSE(store->player().queue().isEmpty());
            EXPECT_EQ(store->player().queue()[store->player().queueIndex()].id, c.song);
            EXPECT_EQ(store->player().activeTrackId(), std::optional<QString>(c.song));
            EXPECT_TRUE(reasons.contains("stream-started"));
            EXPECT_EQ(store->player().snapshotPlayerState().state, "playing");
            // The server hears of the song being played again.
            const int expected = earlier + c.startsBefore + 1;
            EXPECT_EQ(nowPlayingCalls(c.song, expected), expected);
        }
    }

    // Until it plays, a restored song is shown as stored, cover included (a
    // damaged length as none); a store with a song of its own keeps it.
    makeStore();
    store->player().restoreSong(restored);
    const PlayerState shown = store->player().snapshotPlayerState();
    EXPECT_EQ(shown.track, "Song s7");
    EXPECT_EQ(shown.album, "Album");
    EXPECT_EQ(shown.artURL, "file:///covers/s7.jpg");
    EXPECT_EQ(shown.duration, 200);
    makeStore();
    PlayerState damaged = restored;
    damaged.duration = -5;
    store->player().restoreSong(damaged);
    EXPECT_EQ(store->player().snapshotPlayerState().duration, 0);
    makeStore();
    store->player().playQueue(songs(2), 0, std::nullopt);
    store->player().restoreSong(restored);
    EXPECT_EQ(store->player().snapshotPlayerState().url, "subsonic:s0");
    EXPECT_EQ(store->player().queue().size(), 2);
}

TEST_F(SubsonicPlaybackTest, DisconnectForgetsTheQueueOfTheOldServer)
{
    store->player().playQueue(songs(3), 0, std::nullopt);
    store->disconnect();
    EXPECT_TRUE(store->player().queue().isEmpty());
    EXPECT_FALSE(store->player().activeTrackId());
    EXPECT_FALSE(player->current);
}

} // namespace
} // namespace larkspin
