#include "services/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/PlayerState.h"
#include "platform/linux/QtKeychainBackend.h"
#include "settings/SettingsStore.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SupysonicFixture.h"
#include "tests/support/PrivateKeyring.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>

#include <optional>

namespace larkspin::test {
namespace {

// A user signed in to a Subsonic server and chose it as the source; the real
// program starts again with the sign-in in the desktop's keyring.
class SubsonicRelaunch : public LaunchedAppOn<SupysonicFixture> {
protected:
    void SetUp() override
    {
        LaunchedAppOn<SupysonicFixture>::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(busError().isEmpty()) << busError().toStdString();
        settingsPath = SettingsStore::defaultFilePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(chosen);
    }

    void TearDown() override
    {
        keyring.stop();
        forgetTheKeyring();
        if (savedBusAddress) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", *savedBusAddress);
        } else {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        LaunchedAppOn<SupysonicFixture>::TearDown();
    }

    QProcess* launchOnBus()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
        QProcess* app = launch({}, env);
        EXPECT_TRUE(app->waitForStarted(5000));
        return app;
    }

    QByteArray settingsBytes() const
    {
        QFile file(settingsPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Signs in through the real keyring on the private bus, as the app
    // will read it.
    void signInThroughTheKeyring()
    {
        const QString why = keyring.start(bus.address(), path(QStringLiteral("keyring")));
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // This process's secret-store client joins the private bus on first
        // use; the bus outlives the test, the variable does not.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        KeychainStore::setBackend(std::make_shared<QtKeychainBackend>());
        signInWithPassword(QString::fromLatin1(password));
        const Result<std::optional<QString>> item = QCoro::waitFor(KeychainStore::run([] {
            return KeychainStore::load(AppConfig::keychainService(),
                                       QString::fromLatin1(SubsonicCredentialsStore::account));
        }));
        ASSERT_TRUE(item && item->has_value()) << "the sign-in is in the real keyring";
    }

    bool proxySaw(const QByteArray& endpoint) const
    {
        for (const QByteArray& target : proxy->targets()) {
            if (target.contains("/rest/" + endpoint)) {
                return true;
            }
        }
        return false;
    }

    // This process's secret-store client (libsecret, which QtKeychain loads
    // when it first asks) keeps the keyring daemon it first met, and the
    // session it opened there, for the life of the process. A later test's
    // keyring is a new daemon that knows no such session and refuses every
    // write through it, so the client lets go of the old one when its
    // keyring stops and meets the next afresh.
    static void forgetTheKeyring()
    {
        QLibrary secret(QStringLiteral("secret-1"), 0);
        if (auto disconnect = reinterpret_cast<void (*)()>(secret.resolve("secret_service_disconnect"))) {
            disconnect();
        }
    }

    // The bus outlives every test of the process: this process's secret-store
    // client (GLib) ends the process when its bus goes away.
    static PrivateSessionBus& sharedBus()
    {
        static PrivateSessionBus* const instance = new PrivateSessionBus;
        return *instance;
    }
    static const QString& busError()
    {
        static const QString error = sharedBus().start();
        return error;
    }

    const QByteArray chosen = R"({"playbackSource":"subsonic","selfHostedEnabled":true,"setupCompleted":true})";
    PrivateSessionBus& bus = sharedBus();
    const std::optional<QByteArray> savedBusAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                                                          ? std::optional(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
                                                          : std::nullopt;
    PrivateKeyring keyring;
    QString settingsPath;
};

TEST_F(SubsonicRelaunch, ASignedInServerStaysTheSourceAndItsLibraryLoads)
{
    signInThroughTheKeyring();
    if (HasFatalFailure()) {
        return;
    }

    QProcess* app = launchOnBus();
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
    QString id;
    for (const QJsonValue song :
         direct("search3", {{"query", "Song 2"}}).value("searchResult3").toObject().value("song").toArray()) {
        if (song.toObject().value("title").toString() == QStringLiteral("Song 2")) {
            id = song.toObject().value("id").toString();
        }
    }
    ASSERT_FALSE(id.isEmpty()) << "the server has no Song 2";
    PlayerState last;
    last.track = QStringLiteral("Song 2");
    last.artist = QStringLiteral("Tester");
    last.album = QStringLiteral("Tones");
    last.state = QStringLiteral("paused");
    last.url = QStringLiteral("subsonic:") + id;
    last.refreshURL = last.url;
    last.position = 1;
    last.duration = songSeconds;
    ASSERT_TRUE(QDir().mkpath(AppConfig::supportDir()));
    QFile stateFile(QDir(AppConfig::supportDir()).filePath(QStringLiteral("navidrome_cache.json")));
    ASSERT_TRUE(stateFile.open(QIODevice::WriteOnly));
    stateFile.write(QJsonDocument(*last.toJson()).toJson());
    stateFile.close();

    QProcess* app = launchOnBus();
    ASSERT_TRUE(waitUntil([&] { return proxySaw("getPlaylists"); }, 30'000, 20))
        << "never signed in; log:\n"
        << logText().toStdString();
    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), QStringLiteral("relaunch-desktop"));
    const auto play = [&] {
        return desktop.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.larkspin"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Play")));
    };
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
    const auto decided = [&] {
        const QString log = logText();
        return log.contains(QStringLiteral("subsonic kept at launch"))
               || log.contains(QStringLiteral("unavailable at launch"));
    };
    ASSERT_TRUE(waitUntil(decided, 20'000, 20)) << "no launch check in the log:\n" << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("subsonic kept at launch"))) << logText().toStdString();
    const QString down = waitForStartup(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    const QJsonObject stored = QJsonDocument::fromJson(settingsBytes()).object();
    EXPECT_EQ(stored.value(QStringLiteral("playbackSource")).toString(), QStringLiteral("subsonic"));
    EXPECT_FALSE(proxySaw("getPlaylists")) << "nothing was signed in for this run";
}

} // namespace
} // namespace larkspin::test
