// The Spotify page's line follows the Spotify client as the real controller
// reads it over the Linux road: a stand-in client program owning the
// client's bus name on a private session bus, and a desktop entry in a
// temporary data folder.
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppController.h"
#include "sources/spotify/linux/SpotifyMprisApp.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeSpotifyPlayer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RealTimeWait.h"
#include "ui/setup/SpotifySettingsPage.h"

#include "core/async/ManualClock.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Takes one page through its states in order: not installed, installed, running and switched off.
// Nothing tells the page directly; the changes are made on disk, on the bus and in the settings.
TEST(SpotifyPageWithTheClient, TheLineFollowsInstallAndTheRunningClient)
{
    test::PrivateSessionBus bus;
    // start() returns an error text, so an empty string means success and a failure prints its
    // reason.
    ASSERT_EQ(bus.start(), QString());
    const QString name = QStringLiteral("spotify-page");
    {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), name);
        ASSERT_TRUE(connection.isConnected());
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ManualClock clock;
        test::FakeLoginItem login;
        SettingsStore settings(home.filePath(QStringLiteral("settings.json")), clock, login);
        settings.setSpotifyEnabled(true);
        SpotifyMprisApp::Options options;
        // The search paths all point into the temporary folder, so a Spotify installed on the
        // machine running the test is not found.
        options.environment.path = home.filePath(QStringLiteral("bin"));
        options.environment.home = home.path();
        options.environment.xdgDataDirs = home.filePath(QStringLiteral("share"));
        SpotifyMprisApp platform(connection, options);
        SpotifyAppController controller(platform, clock, [](const QString&) {});
        controller.startMonitor();
        SpotifySettingsPage page(settings, &controller);
        const auto shows = [&](const QString& line) {
            return test::waitUntil(
                [&] {
                    // Every poll moves the manual clock half a second, so the controller's timed
                    // checks come due, while the real waiting leaves time for bus messages to
                    // arrive.
                    clock.advance(500ms);
                    return page.statusLine() == line;
                },
                10000);
        };
        EXPECT_TRUE(shows(QStringLiteral("Spotify app not installed. Install it and it joins automatically.")));

        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("share/applications"))));
        // This folder matches the data directory given in the options above, which is where the
        // desktop entry is looked for.
        QFile entry(home.filePath(QStringLiteral("share/applications/spotify.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify\n");
        // Closing writes out the buffered text, so the next check does not find an empty entry.
        entry.close();
        EXPECT_TRUE(shows(QStringLiteral("Spotify is installed. Open it and it appears as a source.")));

        test::FakeSpotifyPlayer player;
        ASSERT_EQ(player.start(QStringLiteral(LARKSPIN_TEST_FAKE_SPOTIFY), bus), QString());
        EXPECT_TRUE(shows(QStringLiteral("Connected. Spotify is running")));

        settings.setSpotifyEnabled(false);
        // Read without waiting: the line must change as soon as the setting does, even with the
        // client still running.
        EXPECT_EQ(page.statusLine(), QStringLiteral("Off. Spotify never joins the source cycle."));
        player.stop();
    }
    // The named connection is dropped only after the inner scope has ended, when the controller,
    // the platform object and the local connection handle are gone.
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
} // namespace larkspin
