#pragma once

// The real program of a user who signed in to a Subsonic server (supysonic,
// behind the token-checking proxy): the sign-in lies in a real keyring on a
// session bus that the program is started on.

#include "core/AppConfig.h"
#include "core/PlayerState.h"
#include "platform/linux/QtKeychainBackend.h"
#include "signin/KeychainStore.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SupysonicFixture.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>

#include <iostream>
#include <optional>

namespace larkspin::test {

class SignedInServerApp : public LaunchedAppOn<SupysonicFixture> {
protected:
    void SetUp() override
    {
        LaunchedAppOn<SupysonicFixture>::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(busError().isEmpty()) << busError().toStdString();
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

    // The program on the keyring's bus, its log on; `extra` adds to its
    // environment.
    QProcess* launchOnBus(QProcessEnvironment extra = {})
    {
        extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        extra.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
        QProcess* app = launch({}, extra);
        EXPECT_TRUE(app->waitForStarted(5000));
        return app;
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

    // The song's id on the server, by its title; empty when it has none.
    QString songId(const QString& title)
    {
        for (const QJsonValue song :
             direct("search3", {{"query", title}}).value("searchResult3").toObject().value("song").toArray()) {
            if (song.toObject().value("title").toString() == title) {
                return song.toObject().value("id").toString();
            }
        }
        std::cerr << "supysonic found no song titled " << title.toStdString() << '\n';
        return {};
    }

    // The last run ended paused 1 s into the server song named `title`: its
    // state file says so, as the program leaves it. Answers the song's id,
    // empty when the server has no such song.
    QString rememberLastSong(const QString& title)
    {
        const QString id = songId(title);
        if (id.isEmpty()) {
            return id;
        }
        PlayerState last;
        last.track = title;
        last.artist = QStringLiteral("Tester");
        last.album = QStringLiteral("Tones");
        last.state = QStringLiteral("paused");
        last.url = QStringLiteral("subsonic:") + id;
        last.refreshURL = last.url;
        last.position = 1;
        last.duration = songSeconds;
        EXPECT_TRUE(QDir().mkpath(AppConfig::supportDir()));
        QFile stateFile(QDir(AppConfig::supportDir()).filePath(QStringLiteral("navidrome_cache.json")));
        EXPECT_TRUE(stateFile.open(QIODevice::WriteOnly));
        stateFile.write(QJsonDocument(*last.toJson()).toJson());
        return id;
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

    PrivateSessionBus& bus = sharedBus();
    const std::optional<QByteArray> savedBusAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                                                          ? std::optional(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
                                                          : std::nullopt;
    PrivateKeyring keyring;
};

} // namespace larkspin::test
