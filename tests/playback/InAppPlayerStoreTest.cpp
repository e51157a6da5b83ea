#include "playback/InAppPlayerStore.h"

#include "core/async/ManualClock.h"
#include "signin/KeychainStore.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/TempAppFolders.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::FakeAudioPlayer;
using test::LoopbackHttpServer;

const PlaybackSource bothSources[] = {PlaybackSource::localFiles, PlaybackSource::subsonic};

std::string nameOf(PlaybackSource source)
{
    return source == PlaybackSource::localFiles ? "local files" : "server";
}

// The in-app player as each source's store makes it, over a scripted audio
// player: a folder of four files, or four songs of a loopback server.
class InAppPlayerStoreTest : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
        server.on("/rest/ping.view", LoopbackHttpServer::Reply{200, "OK", {}, okBody});
        server.on("/rest/scrobble.view", LoopbackHttpServer::Reply{200, "OK", {}, okBody});
        ASSERT_TRUE(signInTo(server.port()));
        music = path(QStringLiteral("Music"));
        QDir().mkpath(music);
        for (const char* name : {"a", "b", "c", "d"}) {
            test::writeMp3(music + QStringLiteral("/%1.mp3").arg(QLatin1String(name)));
        }
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
    }
    void TearDown() override
    {
        local.reset();
        subsonic.reset();
        settings.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // A fresh store of the source, nothing queued; `songs` are its four songs in order.
    InAppPlayerStore& make(PlaybackSource source)
    {
        local.reset();
        subsonic.reset();
        reasons.clear();
        auto fake = std::make_unique<FakeAudioPlayer>();
        player = fake.get();
        InAppPlayerStore* made = nullptr;
        if (source == PlaybackSource::localFiles) {
            LocalFilesStore::Dependencies deps;
            deps.player = std::move(fake);
            deps.log = [](const QString&, const QString&) {};
            local = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
            local->chooseFolder(music);
            for (int i = 0; i < 5; ++i) {
                local->waitForBackgroundWork();
                QCoreApplication::processEvents();
            }
            songs = local->playlists()[0].items;
            made = &local->player();
        } else {
            SubsonicStore::PlaybackDependencies deps;
            deps.player = std::move(fake);
            subsonic = std::make_unique<SubsonicStore>(clock, session, std::move(deps));
            songs.clear();
            for (const char* id : {"a", "b", "c", "d"}) {
                songs << Track{QLatin1String(id), QLatin1String(id), QStringLiteral("Artist"), {}, {}, QLatin1String(id),
                               QStringLiteral("subsonic:") + QLatin1String(id)};
            }
            made = &subsonic->player();
        }
        EXPECT_EQ(songs.size(), 4);
        made->setStateListener([this](const QString& reason, const PlayerState&) { reasons.append(reason); });
        return *made;
    }

    static QString currentId(const InAppPlayerStore& store)
    {
        return store.queue().value(store.queueIndex()).id;
    }
    static QString preloadedId(const InAppPlayerStore& store)
    {
        return store.preloadedTrack() ? store.preloadedTrack()->id : QString();
    }
    QString idsOf(const InAppPlayerStore& store) const
    {
        QString out;
        for (const Track& t : store.queue()) {
            out += QString::number(songs.indexOf(t)); // a track's place among the four songs
        }
        return out;
    }

    static inline const QByteArray okBody = R"({"subsonic-response":{"status":"ok"}})";
    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    LoopbackHttpServer server;
    ManualClock clock;
    test::NoLoginItem loginItem;
    QString music;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LocalFilesStore> local;
    std::unique_ptr<SubsonicStore> subsonic;
    FakeAudioPlayer* player = nullptr;
    QList<Track> songs;
    QStringList reasons;
};

// Removing, moving and appending never touch the song playing; the next
// entry is prepared again wherever an edit changed it.
TEST_F(InAppPlayerStoreTest, QueueEditsKeepTheCurrentSongAndRenewThePreload)
{
    for (const PlaybackSource source : bothSources) {
        SCOPED_TRACE(nameOf(source));
        InAppPlayerStore& store = make(source);
        store.playQueue(songs, 0, std::nullopt);
        ASSERT_TRUE(store.jumpToQueueIndex(2));
        EXPECT_FALSE(store.removeFromQueue(2)) << "the playing entry stays";
        EXPECT_FALSE(store.removeFromQueue(9));
        EXPECT_TRUE(store.removeFromQueue(0));
        EXPECT_EQ(store.queueIndex(), 1);
        EXPECT_EQ(preloadedId(store), songs[3].id);

        struct Move {
            qsizetype from, to, expectedIndex;
            const char* order; // the songs' places after the move
        };
        // queue: b c(current) d
        for (const Move& m : {Move{1, 2, 2, "132"}, Move{0, 2, 1, "321"}, Move{2, 0, 2, "132"}, Move{1, 1, 2, "132"}}) {
            SCOPED_TRACE(testing::Message() << m.from << "->" << m.to);
            EXPECT_EQ(store.moveInQueue(m.from, m.to), m.from != m.to);
            EXPECT_EQ(store.queueIndex(), m.expectedIndex);
            EXPECT_EQ(idsOf(store), QLatin1String(m.order));
            EXPECT_EQ(currentId(store), songs[2].id);
            EXPECT_EQ(preloadedId(store), store.queue().value(store.queueIndex() + 1).id);
        }
        // The playing song is the last: what is appended becomes the next one.
        EXPECT_TRUE(store.enqueueLast(songs[0]));
        EXPECT_EQ(preloadedId(store), songs[0].id);
        EXPECT_TRUE(reasons.contains("queue-remove"));
        EXPECT_TRUE(reasons.contains("queue-reorder"));
        EXPECT_TRUE(reasons.contains("queue-add"));

        EXPECT_TRUE(store.jumpToQueueIndex(0));
        EXPECT_EQ(currentId(store), songs[1].id);
        EXPECT_TRUE(store.isPlaying());
        store.deactivatePlaylistPlayback();
        EXPECT_TRUE(store.queue().isEmpty());
        EXPECT_FALSE(store.activeTrackId());
        EXPECT_FALSE(store.enqueueLast(songs[0])) << "a track cannot start a queue this way";
        EXPECT_EQ(store.snapshotPlayerState().state, "idle");
    }
}

// Previous goes back one entry, except on the first one; local files also
// start a song again once it has played more than three seconds.
TEST_F(InAppPlayerStoreTest, PreviousFollowsTheSourcesRestartRule)
{
    struct Case {
        PlaybackSource source;
        qsizetype index;
        double position;
        qsizetype expectedIndex;
        const char* reason;
    };
    const Case cases[] = {
        {PlaybackSource::localFiles, 1, 3.5, 1, "prev-restart"},
        {PlaybackSource::localFiles, 1, 3.0, 0, "prev-selected"},
        {PlaybackSource::localFiles, 1, 2, 0, "prev-selected"},
        {PlaybackSource::localFiles, 0, 0.5, 0, "prev-restart"},
        {PlaybackSource::subsonic, 2, 90, 1, "prev-selected"},
        {PlaybackSource::subsonic, 1, 3.5, 0, "prev-selected"},
        {PlaybackSource::subsonic, 0, 0.5, 0, "prev-restart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.source) << " at " << c.index << ", " << c.position << " s");
        InAppPlayerStore& store = make(c.source);
        store.playQueue(songs, c.index, std::nullopt);
        player->time = c.position;
        reasons.clear();
        store.previous();
        EXPECT_EQ(store.queueIndex(), c.expectedIndex);
        EXPECT_TRUE(reasons.contains(QLatin1String(c.reason))) << reasons.join(' ').toStdString();
        EXPECT_EQ(store.activeTrackId(), std::optional<QString>(songs[c.expectedIndex].id));
        if (c.expectedIndex == c.index) {
            EXPECT_EQ(player->lastSeek(), 0);
        }
    }
}

// A play request plays the item the player holds, without opening it again;
// a toggle while playing pauses.
TEST_F(InAppPlayerStoreTest, PlayRequestsPlayTheHeldItemWithoutReopeningIt)
{
    for (const PlaybackSource source : bothSources) {
        SCOPED_TRACE(nameOf(source));
        InAppPlayerStore& store = make(source);
        store.playQueue(songs, 0, std::nullopt);
        const auto opened = player->current->id;
        reasons.clear();
        store.togglePlayPause();
        EXPECT_FALSE(store.isPlaying());
        EXPECT_EQ(store.snapshotPlayerState().state, "paused");
        store.resume();
        EXPECT_TRUE(player->playing);
        EXPECT_EQ(player->current->id, opened);
        store.togglePlayPause();
        store.togglePlayPause();
        EXPECT_EQ(player->current->id, opened);
        EXPECT_EQ(reasons, (QStringList{"toggle", "resume", "toggle", "toggle"}));
    }
}

// A stream often starts before its length is known. The length learned
// later is told at once for the song playing, and never for the one
// prepared to follow it.
TEST_F(InAppPlayerStoreTest, ALengthLearnedWhilePlayingIsToldForTheCurrentSongOnly)
{
    for (const PlaybackSource source : bothSources) {
        SCOPED_TRACE(nameOf(source));
        InAppPlayerStore& store = make(source);
        store.playQueue(songs, 0, std::nullopt);
        ASSERT_TRUE(player->nextItem.has_value());
        reasons.clear();
        player->learnLength(player->nextItem->id, 120);
        EXPECT_TRUE(reasons.isEmpty()) << reasons.join(' ').toStdString();
        player->learnLength(player->current->id, 95);
        EXPECT_EQ(reasons, QStringList{"length"});
        EXPECT_DOUBLE_EQ(store.snapshotPlayerState().duration, 95);
    }
}

// A song a relaunch restored keeps the album and length its state file knew
// once it plays, while the server's library (not loaded yet) knows neither;
// another song does not take them over.
TEST_F(InAppPlayerStoreTest, ARestoredSongKeepsItsAlbumAndLengthWhileTheLibraryKnowsNeither)
{
    InAppPlayerStore& store = make(PlaybackSource::subsonic);
    PlayerState restored;
    restored.url = songs[2].sourceURL;
    restored.track = songs[2].title;
    restored.artist = songs[2].artist;
    restored.album = QStringLiteral("Restored Album");
    restored.duration = 200;
    store.restoreSong(restored);
    ASSERT_DOUBLE_EQ(store.snapshotPlayerState().duration, 200);

    store.resume();
    ASSERT_TRUE(player->current);
    ASSERT_EQ(currentId(store), songs[2].id);
    const PlayerState playing = store.snapshotPlayerState();
    EXPECT_DOUBLE_EQ(playing.duration, 200);
    EXPECT_EQ(playing.album, QStringLiteral("Restored Album"));

    store.playQueue(songs, 0, std::nullopt);
    const PlayerState other = store.snapshotPlayerState();
    EXPECT_DOUBLE_EQ(other.duration, 0);
    EXPECT_EQ(other.album, QString());
}

// A play request that has to open the queue's song (a queue placed without
// opening it, as a relaunch places the restored song's) tells the request's
// own reason after the opening's where the source's player does, and only
// the opening's where it does not.
TEST_F(InAppPlayerStoreTest, APlayRequestThatOpensTheSongTellsItsReasonWhereTheSourceDoes)
{
    struct Case {
        PlaybackSource source;
        bool tellsReason;
    };
    for (const Case& c : {Case{PlaybackSource::localFiles, true}, Case{PlaybackSource::subsonic, false}}) {
        for (const QLatin1String request : {QLatin1String("toggle"), QLatin1String("resume")}) {
            SCOPED_TRACE(nameOf(c.source) + " " + request.data());
            InAppPlayerStore& store = make(c.source);
            store.placeQueue(songs, 1, std::nullopt, std::nullopt, std::nullopt);
            ASSERT_FALSE(player->current);
            reasons.clear();
            request == QLatin1String("toggle") ? store.togglePlayPause() : store.resume();
            EXPECT_EQ(currentId(store), songs[1].id);
            EXPECT_TRUE(player->playing);
            EXPECT_EQ(reasons.count(request), c.tellsReason ? 1 : 0) << reasons.join(' ').toStdString();
            EXPECT_EQ(reasons.last() == request, c.tellsReason) << reasons.join(' ').toStdString();
        }
    }
}

// The end of the queue stops and forgets it; the server still shows its last
// song and a play request opens that song again, where local files start
// the whole folder.
TEST_F(InAppPlayerStoreTest, TheEndOfTheQueueKeepsTheSongShownWhereTheSourceDoes)
{
    struct Case {
        PlaybackSource source;
        bool keepsSong;
    };
    for (const Case& c : {Case{PlaybackSource::localFiles, false}, Case{PlaybackSource::subsonic, true}}) {
        SCOPED_TRACE(nameOf(c.source));
        InAppPlayerStore& store = make(c.source);
        store.playQueue(songs, 3, std::nullopt);
        player->finishCurrent();
        EXPECT_TRUE(store.queue().isEmpty());
        EXPECT_FALSE(player->current);
        const PlayerState stopped = store.snapshotPlayerState();
        EXPECT_EQ(stopped.state, "idle");
        EXPECT_EQ(stopped.track, c.keepsSong ? songs[3].title : QString());

        store.resume();
        ASSERT_TRUE(player->current);
        EXPECT_TRUE(store.isPlaying());
        EXPECT_EQ(currentId(store), c.keepsSong ? songs[3].id : songs[0].id);
        EXPECT_EQ(store.queue().size(), c.keepsSong ? 1 : 4);
    }
}

TEST_F(InAppPlayerStoreTest, RateVolumeAndSeekAreClamped)
{
    for (const PlaybackSource source : bothSources) {
        SCOPED_TRACE(nameOf(source));
        InAppPlayerStore& store = make(source);
        struct RateCase {
            double in, out;
        };
        for (const RateCase& c : {RateCase{0.1, 0.25}, RateCase{8, 4.0}, RateCase{1.5, 1.5}}) {
            store.playbackEngine().setEngineRate(c.in);
            EXPECT_EQ(store.playbackEngine().engineRate(), c.out) << c.in;
        }
        // A new speed is told at once, so the clocks move at it; the same speed again is not.
        reasons.clear();
        store.playbackEngine().setEngineRate(8);
        EXPECT_EQ(reasons, QStringList{"rate"});
        EXPECT_EQ(store.snapshotPlayerState().rate, 4.0);
        store.playbackEngine().setEngineRate(4);
        EXPECT_EQ(reasons, QStringList{"rate"});

        reasons.clear();
        store.playbackEngine().setEngineVolume(0.9995);
        EXPECT_TRUE(reasons.isEmpty()) << "within 0.001 of the current volume";
        store.playbackEngine().setEngineVolume(-3);
        EXPECT_EQ(store.playbackEngine().engineVolume(), 0.0);
        EXPECT_EQ(reasons, QStringList{"volume"});

        store.playQueue(songs.mid(0, 1), 0, std::nullopt);
        player->duration = 200;
        reasons.clear();
        store.seek(500);
        EXPECT_EQ(player->lastSeek(), 200);
        FakeAudioPlayer::deliver();
        EXPECT_TRUE(reasons.contains("seek"));
        store.seek(-4);
        EXPECT_EQ(player->lastSeek(), 0);
        // Without the item's length the library's holds (the scanned file's);
        // with neither, the target is used unchanged.
        player->duration = 0;
        const double known = store.snapshotPlayerState().duration;
        store.seek(77);
        EXPECT_EQ(player->lastSeek(), known > 0 ? known : 77);
    }
}

} // namespace
} // namespace larkspin
