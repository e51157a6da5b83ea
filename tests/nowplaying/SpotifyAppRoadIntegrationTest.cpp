/*
 * Runs a fake Spotify client on a private D-Bus session and checks that its songs and states reach
 * the coordinator's display, and that commands sent through the coordinator or its driver reach
 * the client. The chain is built from the bus upward: connection, client, platform layer,
 * controller, and last the coordinator, which each test starts itself. The controller logs into
 * the fixture's lines, which lets a test check how the client's exit was noticed.
 */
#include "sources/spotify/SpotifyAppController.h"
#include "sources/spotify/linux/SpotifyMprisApp.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/support/FakeSpotifyPlayer.h"

#include <QDBusConnection>

namespace larkspin::test {
namespace {

// The coordinator shows and drives the Spotify client on a private bus
// through the real controller and the Linux road. Timers run on the
// fixture's manual clock; the client answers in real time, so each wait
// moves the clock in small steps while it lets the bus answer.
class SpotifyAppRoadTest : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(bus_.start(), QString());
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("spotify-road")));
        ASSERT_TRUE(connection_->isConnected());
        ASSERT_EQ(player_.start(QStringLiteral(LARKSPIN_TEST_FAKE_SPOTIFY), bus_), QString());
        ASSERT_TRUE(home_.isValid());
        SpotifyMprisApp::Options options;
        // All lookup paths point into an empty temporary folder, so a Spotify program installed on
        // the test machine cannot change the result of isInstalled().
        options.environment.path = home_.filePath(QStringLiteral("bin"));
        options.environment.home = home_.path();
        options.environment.xdgDataDirs = home_.filePath(QStringLiteral("share"));
        platform_ = std::make_unique<SpotifyMprisApp>(*connection_, options);
        controller_ = std::make_unique<SpotifyAppController>(
            *platform_, clock, [this](const QString& m) { lines.push_back({m, QStringLiteral("spotify-bridge")}); });
        controller_->startMonitor();
        // The fixture gets a plain pointer and must have it before start() is called; ownership
        // stays with controller_.
        spotifyApp = controller_.get();
    }

    void TearDown() override
    {
        // The teardown runs from user to used. The base goes first while the controller behind its
        // plain pointer still exists, then the controller, which refers to the platform layer, and
        // then that layer, which was built on the connection. The named connection is dropped
        // last.
        CoordinatorFixture::TearDown();
        controller_.reset();
        platform_.reset();
        player_.stop();
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("spotify-road"));
    }

    bool shows(const QString& track, const QString& state)
    {
        return waitUntil(
            [&] {
                // Each try moves the manual clock by 100 ms before it looks. Without this the
                // timers would never fire, however long the real wait lasted.
                advance(100ms);
                return service->displayState().track == track && service->displayState().state == state;
            },
            10000);
    }

    void playSong()
    {
        // The length is sent in microseconds, as MPRIS defines it: 215000000 appears as 215.0
        // seconds in the display.
        player_.send({QStringLiteral("track"), QStringLiteral("/com/spotify/track/4uLU6hMCjMI75M1A2tKUQC"),
                      QStringLiteral("Blue Hour"), QStringLiteral("Ada Vale"), QStringLiteral("Night Songs"),
                      QString(), QStringLiteral("215000000")});
        player_.send({QStringLiteral("status"), QStringLiteral("Playing")});
    }

    PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> connection_;
    FakeSpotifyPlayer player_;
    QTemporaryDir home_;
    std::unique_ptr<SpotifyMprisApp> platform_;
    std::unique_ptr<SpotifyAppController> controller_;
};

TEST_F(SpotifyAppRoadTest, ShowsAndDrivesTheClient)
{
    // The song is sent before the coordinator starts, so the first display must come from what the
    // client already reports, not from a later change.
    playSong();
    start(PlaybackSource::spotify);
    ASSERT_TRUE(shows(QStringLiteral("Blue Hour"), QStringLiteral("playing")));
    EXPECT_EQ(service->displayState().artist, QStringLiteral("Ada Vale"));
    EXPECT_DOUBLE_EQ(service->displayState().duration, 215.0);
    EXPECT_FALSE(controller_->isInstalled()) << "no client program or entry in this session";

    service->send(PlayerAction::toggle);
    // Two separate things are checked: that the call arrived at the client, and that the client's
    // new state came back to the display.
    EXPECT_TRUE(player_.waitForLine(QStringLiteral("call PlayPause")));
    EXPECT_TRUE(shows(QStringLiteral("Blue Hour"), QStringLiteral("paused")));

    service->send(PlayerAction::next);
    EXPECT_TRUE(player_.waitForLine(QStringLiteral("call Next")));

    // The client quits: two looks later the source shows nothing.
    player_.send({QStringLiteral("release")});
    ASSERT_TRUE(player_.waitForLine(QStringLiteral("released")));
    EXPECT_TRUE(waitUntil(
        [&] {
            // One failed look is not enough to report the client as gone, so the clock has to keep
            // moving until a second one confirms it; the log line checked below names the 2
            // checks.
            advance(500ms);
            return !controller_->isRunning();
        },
        10000));
    EXPECT_TRUE(shows(QString(), PlayerState::placeholder().state));
    EXPECT_TRUE(logged(QStringLiteral("spotify app running=false (confirmed by 2 checks)"),
                       QStringLiteral("spotify-bridge")));
}

TEST_F(SpotifyAppRoadTest, ATrackStartsThroughTheClient)
{
    start(PlaybackSource::spotify);
    // The client has to be seen running before a track is sent, so that this test covers the path
    // to a live client and not a launch.
    ASSERT_TRUE(waitUntil(
        [&] {
            advance(100ms);
            return controller_->isRunning();
        },
        10000));
    spotifyDriver->playTrack(QStringLiteral("spotify:track:0123456789abcdefABCDEF"), QStringLiteral("Chosen"),
                             QStringLiteral("Someone"), QString());
    // The command goes out a moment later, on the clock.
    EXPECT_TRUE(waitUntil(
        [&] {
            advance(50ms);
            return player_.calls().contains(QStringLiteral("call OpenUri spotify:track:0123456789abcdefABCDEF"));
        },
        10000));
    // The fake client names the opened track after its identifier, so this title shows that the
    // request made the full round trip; the title "Chosen" given above would not prove that.
    EXPECT_TRUE(shows(QStringLiteral("Opened 0123456789abcdefABCDEF"), QStringLiteral("playing")));
}

} // namespace
} // namespace larkspin::test
