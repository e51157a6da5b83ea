/*
 * Starts the real program with a settings file that already names Subsonic as the source, and
 * checks that this choice survives a keyring that holds the sign-in, is absent or is locked. SetUp
 * writes the settings; a test then prepares the keyring and launches, in that order, because the
 * program looks for its sign-in as it starts. What happened is judged from outside the process:
 * the requests the proxy recorded, the log, the player on the bus and the settings file read back.
 */
#include "settings/SettingsStore.h"
#include "tests/app/shell/SignedInServerApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin::test {
namespace {

// A user signed in to a Subsonic server and chose it as the source; the real
// program starts again with the sign-in in the desktop's keyring.
class SubsonicRelaunch : public SignedInServerApp {
protected:
    void SetUp() override
    {
        SignedInServerApp::SetUp();
        // A skip or fatal failure in the base returns only from the base's own SetUp, so both are
        // asked about here before a file is written.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        settingsPath = SettingsStore::defaultFilePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes may still sit in the file's buffer here; the destructor closes and flushes it
        // as SetUp ends, before a test launches the program.
        file.write(chosen);
    }

    // Opens the file afresh on each call, so a rewrite by the program shows. A file that cannot be
    // opened gives empty bytes, which parse to an empty object: the source then reads as "" and
    // the comparison with "subsonic" fails instead of passing unnoticed.
    QByteArray settingsBytes() const
    {
        QFile file(settingsPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QByteArray chosen = R"({"playbackSource":"subsonic","selfHostedEnabled":true,"setupCompleted":true})";
    QString settingsPath;
};

TEST_F(SubsonicRelaunch, ASignedInServerStaysTheSourceAndItsLibraryLoads)
{
    signInThroughTheKeyring();
    // A fatal assertion inside the helper ends only the helper, so the test has to stop itself.
    if (HasFatalFailure()) {
        return;
    }

    QProcess* app = launchOnBus();
    // This wait comes first because the checks below would hold too early: just after the launch
    // the log lacks the line and the file still has SetUp's text, whatever the program does next.
    EXPECT_TRUE(waitUntil([&] { return proxySaw("getPlaylists"); }, 30'000, 20))
        << "the library was never asked for; log:\n"
        << logText().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("unavailable at launch"))) << logText().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
    const QJsonObject stored = QJsonDocument::fromJson(settingsBytes()).object();
    EXPECT_EQ(stored.value(QStringLiteral("playbackSource")).toString(), QStringLiteral("subsonic"));
}

// The last run ended on a server song: the panel shows it from the state
// file, and the desktop's Play streams it, and again once it has ended.
TEST_F(SubsonicRelaunch, PlayAfterARelaunchStreamsTheSongThePanelShows)
{
    signInThroughTheKeyring();
    if (HasFatalFailure()) {
        return;
    }
    // The state file must be in place before the launch that reads it. The id found here is the
    // one streams() looks for later.
    const QString id = rememberLastSong(QStringLiteral("Song 2"));
    ASSERT_FALSE(id.isEmpty()) << "the server has no Song 2";

    QProcess* app = launchOnBus();
    ASSERT_TRUE(waitUntil([&] { return proxySaw("getPlaylists"); }, 30'000, 20))
        << "never signed in; log:\n"
        << logText().toStdString();
    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), QStringLiteral("relaunch-desktop"));
    // The call blocks until a reply comes or it times out, and a failure arrives as an error
    // message. The first use checks for that; the second is judged by the stream requests alone.
    const auto play = [&] {
        return desktop.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.larkspin"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Play")));
    };
    // Counts the requests instead of answering yes or no, so a second playing can be told from the
    // first. A target needs both the stream path and this song's id to count.
    const auto streams = [&] {
        int count = 0;
        for (const QByteArray& target : proxy->targets()) {
            count += target.contains("/rest/stream") && target.contains("id=" + id.toUtf8()) ? 1 : 0;
        }
        return count;
    };
    const QDBusMessage reply = play();
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(waitUntil([&] { return streams() >= 1; }, 20'000, 20)) << "the song was never asked for; log:\n"
                                                                      << logText().toStdString();

    // It plays to its end, the last of its queue; once the desktop shows it
    // stopped, Play starts it again.
    const auto status = [&] {
        // Get returns the property wrapped in a variant. A reply without one ends up as an empty
        // string, which the wait below takes as not playing.
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.larkspin"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
        return desktop.call(get).arguments().value(0).value<QDBusVariant>().variant().toString();
    };
    ASSERT_TRUE(logged(QStringLiteral("push update reason=deactivate-playback"), 20'000))
        << "the song never ended; log:\n"
        << logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return status() != QStringLiteral("Playing"); }, 5'000, 20));
    // Taken after the song has ended, so requests from the first playing cannot pass for the
    // second: with 1 counted here, only a total of 2 or more ends the wait.
    const int before = streams();
    play();
    EXPECT_TRUE(waitUntil([&] { return streams() > before; }, 20'000, 20)) << "the song was not asked for again; log:\n"
                                                                          << logText().toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("relaunch-desktop"));
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

TEST_F(SubsonicRelaunch, AKeyringThatIsNotUpYetNeverRewritesTheChosenSource)
{
    // No keyring on the bus at all: the secret store cannot be asked.
    QProcess* app = launchOnBus();
    // Either decision ends the wait, so a wrong one fails at the next check with the log at hand,
    // not after the whole time has run out.
    const auto decided = [&] {
        const QString log = logText();
        return log.contains(QStringLiteral("subsonic kept at launch"))
               || log.contains(QStringLiteral("unavailable at launch"));
    };
    ASSERT_TRUE(waitUntil(decided, 20'000, 20)) << "no launch check in the log:\n" << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("subsonic kept at launch"))) << logText().toStdString();
    // The file is read only once start-up is over, so a rewrite made later in the launch than the
    // logged decision is caught too.
    const QString down = waitForStartup(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    const QJsonObject stored = QJsonDocument::fromJson(settingsBytes()).object();
    EXPECT_EQ(stored.value(QStringLiteral("playbackSource")).toString(), QStringLiteral("subsonic"));
    EXPECT_FALSE(proxySaw("getPlaylists")) << "nothing was signed in for this run";
}

// The keyring is locked at launch, as in an auto-login session, and nothing
// can show its unlock prompt: a locked store is no "no sign-in stored". The
// source stays, on disk too, and the server is signed in to once the keyring
// is unlocked.
TEST_F(SubsonicRelaunch, ALockedKeyringKeepsTheSourceAndSignsInOnceUnlocked)
{
    signInThroughTheKeyring();
    if (HasFatalFailure()) {
        return;
    }
    // Locked after the sign-in was stored and before the launch: the program meets an entry that
    // exists but cannot be read. An empty string means the lock succeeded.
    ASSERT_EQ(PrivateKeyring::lock(bus.address()), QString());

    QProcess* app = launchOnBus();
    // Shows that the program did ask the locked store. Without this, the checks for absent lines
    // and requests below could hold merely because nothing had been tried.
    ASSERT_TRUE(logged(QStringLiteral("failed (keychain_locked)"), 30'000)) << "the lock was never met; log:\n"
                                                                           << logText().toStdString();
    const QString down = waitForStartup(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("unavailable at launch"))) << logText().toStdString();
    EXPECT_FALSE(proxySaw("ping")) << "nothing to sign in with while locked";
    EXPECT_EQ(QJsonDocument::fromJson(settingsBytes()).object().value(QStringLiteral("playbackSource")).toString(),
              QStringLiteral("subsonic"));

    // The same process goes on running, so it has to notice the unlock by itself; no second launch
    // helps it.
    ASSERT_EQ(PrivateKeyring::unlock(bus.address()), QString());
    EXPECT_TRUE(waitUntil([&] { return proxySaw("getPlaylists"); }, 30'000, 20))
        << "never signed in after the unlock; log:\n"
        << logText().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("unavailable at launch"))) << logText().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(settingsBytes()).object().value(QStringLiteral("playbackSource")).toString(),
              QStringLiteral("subsonic"));
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

} // namespace
} // namespace larkspin::test
