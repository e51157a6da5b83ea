#include "sources/spotify/linux/SpotifyMprisApp.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace larkspin {
namespace {

bool writeFile(const QString& path, QFileDevice::Permissions permissions = QFileDevice::ReadOwner)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1 && file.setPermissions(permissions);
}

class SpotifyMprisAppProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus_ = new test::PrivateSessionBus;
        const QString error = bus_->start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(bus_, nullptr);
        ASSERT_TRUE(home_.isValid());
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("spotify-probe-app")));
        ASSERT_TRUE(connection_->isConnected());
    }

    void TearDown() override
    {
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("spotify-probe-app"));
    }

    // A session whose every place lies in the test's own folder.
    SpotifyMprisApp::Options options() const
    {
        SpotifyMprisApp::Options options;
        options.environment.path = home_.filePath(QStringLiteral("bin"));
        options.environment.home = home_.path();
        options.environment.xdgDataDirs = home_.filePath(QStringLiteral("share"));
        options.environment.exportFolders = {home_.filePath(QStringLiteral("flatpak"))};
        options.callTimeoutMs = 3000;
        return options;
    }

    SpotifyAppProbe probe(bool checkInstalled)
    {
        SpotifyMprisApp app(*connection_, options());
        return QCoro::waitFor(app.probe(checkInstalled));
    }

    static test::PrivateSessionBus* bus_;
    QTemporaryDir home_;
    std::unique_ptr<QDBusConnection> connection_;
};

test::PrivateSessionBus* SpotifyMprisAppProbeTest::bus_ = nullptr;

TEST_F(SpotifyMprisAppProbeTest, NotInstalledWhenNoPlaceHoldsTheClient)
{
    // A program of another name and a file named like the client that cannot run.
    ASSERT_TRUE(writeFile(home_.filePath(QStringLiteral("bin/spotifyd")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(writeFile(home_.filePath(QStringLiteral("bin/spotify")), QFileDevice::ReadOwner));
    ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("share/applications/spotify.desktop"))));
    EXPECT_EQ(probe(true), (SpotifyAppProbe{false, std::nullopt}));
    EXPECT_EQ(probe(false), (SpotifyAppProbe{std::nullopt, std::nullopt}));
}

TEST_F(SpotifyMprisAppProbeTest, InstalledByProgramOrAnyDesktopEntry)
{
    const QStringList ways{
        QStringLiteral("bin/spotify"),
        QStringLiteral(".local/share/applications/spotify.desktop"),
        QStringLiteral("share/applications/spotify.desktop"),
        QStringLiteral(".local/share/flatpak/exports/share/applications/com.spotify.Client.desktop"),
        QStringLiteral("flatpak/applications/com.spotify.Client.desktop"),
        QStringLiteral("flatpak/applications/spotify_spotify.desktop"),
    };
    for (const QString& way : ways) {
        const QString path = home_.filePath(way);
        ASSERT_TRUE(writeFile(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        EXPECT_EQ(probe(true).installed, std::optional<bool>(true)) << way.toStdString();
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_EQ(probe(true).installed, std::optional<bool>(false));
}

TEST_F(SpotifyMprisAppProbeTest, RunningWhileTheBusNameHasAnOwner)
{
    EXPECT_EQ(probe(false).pid, std::nullopt);
    QDBusConnection client = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("spotify-probe-client"));
    ASSERT_TRUE(client.registerService(QString::fromLatin1(SpotifyMprisApp::busName)));
    EXPECT_EQ(probe(false).pid, std::optional<qint64>(::getpid()));
    ASSERT_TRUE(client.unregisterService(QString::fromLatin1(SpotifyMprisApp::busName)));
    EXPECT_EQ(probe(false).pid, std::nullopt);
    QDBusConnection::disconnectFromBus(QStringLiteral("spotify-probe-client"));
}

// The kernel check on real processes.
TEST(SpotifyProcessCheck, AliveOnlyForALiveProcessOfThatName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("Spotify"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    test::ChildProcess named;
    ASSERT_EQ(named.start(copy, {QStringLiteral("30")}), QString());
    test::ChildProcess other;
    ASSERT_EQ(other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}), QString());

    const QString proc = QStringLiteral("/proc");
    EXPECT_TRUE(SpotifyMprisApp::processAlive(proc, named->processId(), QStringLiteral("Spotify")));
    EXPECT_FALSE(SpotifyMprisApp::processAlive(proc, other->processId(), QStringLiteral("Spotify")));
    EXPECT_FALSE(SpotifyMprisApp::processAlive(proc, 0, QStringLiteral("Spotify")));
    EXPECT_FALSE(SpotifyMprisApp::processAlive(folder.path(), named->processId(), QStringLiteral("Spotify")));

    // A child that ended and was not reaped still has its entry, as a zombie.
    QFile self(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray selfLine = self.readAll();
    const QString ownName = QString::fromUtf8(
        selfLine.mid(selfLine.indexOf('(') + 1, selfLine.lastIndexOf(')') - selfLine.indexOf('(') - 1));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    const auto isZombie = [child] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    };
    EXPECT_TRUE(test::waitUntil(isZombie, 5000));
    EXPECT_FALSE(SpotifyMprisApp::processAlive(proc, child, ownName));
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(SpotifyMprisApp::processAlive(proc, ::getpid(), ownName));
}

} // namespace
} // namespace larkspin
