#pragma once

// A real Secret Service (gnome-keyring, unlocked) on a private session bus
// that the test started, keeping its files in a folder of the test's own.
// Header-only so that every test folder can use it.

#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

namespace larkspin::test {

class PrivateKeyring {
public:
    // Starts the keyring on the bus at busAddress with its data under folder
    // and waits until it owns its name. Empty on success, else why not.
    QString start(const QString& busAddress, const QString& folder)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
            return QStringLiteral("gnome-keyring-daemon is not installed (scripts/install-deps installs it)");
        }
        for (const char* sub : {"data", "config", "runtime"}) {
            QDir(folder).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(folder + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("HOME"), folder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/runtime"));
        QProcess& daemon = daemon_.prepare(SIGKILL);
        daemon.setProcessEnvironment(env);
        daemon.setStandardOutputFile(QProcess::nullDevice());
        if (const QString failed = daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                                                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                                  QStringLiteral("--components=secrets")});
            !failed.isEmpty()) {
            return failed;
        }
        // --unlock reads the login password up to the end of its input.
        daemon.write("test-keyring-password");
        daemon.closeWriteChannel();

        const QString probeName = QStringLiteral("private-keyring-probe");
        QDBusConnection probe = QDBusConnection::connectToBus(busAddress, probeName);
        const QString failed = daemon_.waitUntilUp(
            QStringLiteral("org.freedesktop.secrets on the private bus"),
            [&probe] {
                return probe.isConnected()
                       && probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
            },
            kPeerBudgetMs, 50);
        QDBusConnection::disconnectFromBus(probeName);
        return failed;
    }

    void stop() { daemon_.stop(); }

private:
    ChildProcess daemon_;
};

} // namespace larkspin::test
