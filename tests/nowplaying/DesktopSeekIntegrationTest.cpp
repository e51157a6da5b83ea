/*
 * Runs the playerctl command against a player published on a private session bus and checks that
 * its seeks reach the local file being played. The fixture builds from the bus outwards:
 * connection, published player, settings, local-files store, then the service that joins them
 * through its drivers. Commands travel from the tool over the bus to the store's player. Results
 * come back two ways: position is read straight from that player, while title and status are asked
 * for through playerctl. The manual clock moves only when a wait loop advances it, so the tests
 * wait in such loops.
 */
#include "core/async/ManualClock.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/LocalFilesDriver.h"
#include "nowplaying/drivers/SpotifyDriver.h"
#include "nowplaying/drivers/SubsonicDriver.h"
#include "platform/linux/MprisNowPlaying.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/nowplaying/FakeNowPlayingPeers.h"
#include "tests/nowplaying/FakeSourcePlayback.h"
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/TempAppFolders.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The desktop's media controls (playerctl on a private bus) against the real
// published player, the coordinator and a real local file playing through
// the real player. Time for our own rules is a ManualClock; the song plays in
// real time.
class DesktopSeek : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // A skip or failed assertion here ends SetUp early, but googletest still runs TearDown,
        // which therefore has to cope with pointers that are still null.
        if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
            GTEST_SKIP() << "playerctl is not installed (scripts/install-deps installs it)";
        }
        const QString why = bus.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("desktop-seek-app")));
        ASSERT_TRUE(connection->isConnected());
        mpris = std::make_unique<MprisNowPlaying>(clock, *connection);
        ASSERT_TRUE(mpris->isPublished());

        music = path(QStringLiteral("Music"));
        // The only song in the folder, so nothing follows it in the queue. It has to run past 8
        // seconds and end before 60, because the tests seek to both sides of its end.
        writeWav(music + QStringLiteral("/01 long.wav"), 12);
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
        LocalFilesStore::Dependencies deps;
        store = std::make_unique<LocalFilesStore>(*settings, clock, std::move(deps));
        ASSERT_TRUE(store->chooseFolder(music));
        settings->setPlaybackSource(PlaybackSource::localFiles);

        std::vector<std::unique_ptr<SourceDriver>> drivers;
        drivers.push_back(std::make_unique<SpotifyDriver>(spotify, *settings, flags));
        drivers.push_back(std::make_unique<SubsonicDriver>(subsonic));
        drivers.push_back(std::make_unique<LocalFilesDriver>(store->player()));
        NowPlayingService::Collaborators c{
            .settings = *settings,
            .clock = clock,
            .drivers = std::move(drivers),
            .supportDir = path(QStringLiteral("support")),
            .scrobbleSessions = nullptr,
            .systemNowPlaying = mpris.get(),
            .imageLoader = {},
            .log = [](const QString&, const QString&) {},
        };
        service = std::make_unique<NowPlayingService>(std::move(c));
        // Both conditions matter: before a scan begins the store may also report that it isn't
        // scanning, so the track must have arrived too.
        ASSERT_TRUE(waitUntil([&] {
            clock.advance(100ms);
            store->waitForBackgroundWork();
            return !store->isScanning() && store->tracks().size() == 1;
        }));
    }

    void TearDown() override
    {
        // Users go before what they were given: the service holds drivers over the store's player
        // and a raw pointer to mpris, the store was given the settings, and mpris the connection.
        service.reset();
        store.reset();
        settings.reset();
        mpris.reset();
        connection.reset();
        // Qt keeps a named connection open in its own registry, so destroying our copy above does
        // not close it.
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop-seek-app"));
        TempAppFolders::TearDown();
    }

    double position() const { return store->player().snapshotPlayerState().position; }

    // Our rules' time moves with the real song, so the published position
    // stays close to the real one.
    bool runUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return waitUntil(
            [&] {
                // Advances before checking, so timers that fall due can affect this very check.
                clock.advance(20ms);
                return condition();
            },
            timeoutMs);
    }

    ToolRun playerctl(const QStringList& arguments)
    {
        QStringList all{QStringLiteral("-p"), QStringLiteral("larkspin")};
        all += arguments;
        // The tool runs while this thread keeps answering the bus.
        return runTool(QStringLiteral("playerctl"), all, bus.environment());
    }

    // Declaration order backs up TearDown: members are destroyed in reverse, so the bus, clock and
    // fakes outlive the objects built on them.
    PrivateSessionBus bus;
    std::unique_ptr<QDBusConnection> connection;
    ManualClock clock;
    FakeLoginItem loginItem;
    FakeInAppPlayback subsonic;
    FakeSpotifyAppControl spotify;
    FakeSpotifyFlagStore flags;
    QString music;
    std::unique_ptr<MprisNowPlaying> mpris;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LocalFilesStore> store;
    std::unique_ptr<NowPlayingService> service;
};

TEST_F(DesktopSeek, PlayerctlMovesTheLocalFilesPosition)
{
    store->player().playQueue(store->tracks(), 0, std::nullopt);
    // The position test comes first, so no tool process is started until the song is really
    // moving.
    ASSERT_TRUE(runUntil([&] {
        return position() > 0.1
               && playerctl({QStringLiteral("metadata"), QStringLiteral("title")}).out == QStringLiteral("01 long");
    })) << "the song never reached the desktop";
    // From below 3.0, playback alone would reach about 6 during the 3-second wait, so reaching 7.9
    // shows the seek worked.
    ASSERT_LT(position(), 3.0);

    // Absolute, for the track shown: SetPosition.
    const ToolRun absolute = playerctl({QStringLiteral("position"), QStringLiteral("8")});
    ASSERT_TRUE(absolute.finished) << absolute.err.toStdString();
    EXPECT_TRUE(runUntil([&] { return position() >= 7.9; }, 3000)) << "position " << position();

    // Relative: Seek.
    const ToolRun back = playerctl({QStringLiteral("position"), QStringLiteral("5-")});
    ASSERT_TRUE(back.finished) << back.err.toStdString();
    EXPECT_TRUE(runUntil([&] { return position() < 5.0; }, 3000)) << "position " << position();

    // A SetPosition meant for another track changes nothing.
    const double before = position();
    // A separate client connection, since this call needs a track id of our own choosing.
    QDBusConnection caller = QDBusConnection::connectToBus(bus.address(), QStringLiteral("desktop-seek-caller"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(MprisNowPlaying::busNameStem), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("SetPosition"));
    // MPRIS positions are 64-bit microseconds, so this asks for 10 seconds.
    call << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/larkspin/another/track"))) << qlonglong(10'000'000);
    // Asynchronous because the published player answers on this same thread; a blocking call would
    // wait for itself.
    QDBusPendingCall pending = caller.asyncCall(call);
    ASSERT_TRUE(runUntil([&] { return pending.isFinished(); }));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop-seek-caller"));
    // Ten more rounds of event handling and clock steps give a wrongly accepted seek time to show.
    for (int i = 0; i < 10; ++i) {
        runUntil([] { return true; });
    }
    // The position was under 5 a moment ago, so a jump to 10 would break this bound, while normal
    // playback has 2 seconds of slack.
    EXPECT_LT(position(), before + 2.0) << "position " << position();
}

// The bus's rule: a seek past the end acts like Next, and Next with no song
// after this one stops. The last song's title may stay shown, but the status
// is Stopped, not Paused at 0 as if a resume were waiting.
TEST_F(DesktopSeek, SeekPastTheEndOfTheLastSongStops)
{
    store->player().playQueue(store->tracks(), 0, std::nullopt);
    ASSERT_TRUE(runUntil([&] {
        return playerctl({QStringLiteral("status")}).out == QStringLiteral("Playing");
    })) << "the song never reached the desktop";

    const ToolRun past = playerctl({QStringLiteral("position"), QStringLiteral("60+")});
    ASSERT_TRUE(past.finished) << past.err.toStdString();
    EXPECT_TRUE(runUntil([&] { return playerctl({QStringLiteral("status")}).out == QStringLiteral("Stopped"); },
                         3000))
        << "status " << playerctl({QStringLiteral("status")}).out.toStdString();
    // The status above is only what the desktop is told; this checks the player itself.
    EXPECT_FALSE(store->player().isPlaying());
}

} // namespace
} // namespace larkspin::test
