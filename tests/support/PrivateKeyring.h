#pragma once

// A real Secret Service (gnome-keyring, unlocked) on a private session bus
// that the test started, keeping its files in a folder of the test's own.
// Header-only so that every test folder can use it.

#include "tests/support/RealTimeWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace larkspin::test {

class PrivateKeyring {
public:
    PrivateKeyring() = default;
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;
    ~PrivateKeyring() { stop(); }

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
        daemon_ = std::make_unique<QProcess>();
        daemon_->setProcessEnvironment(env);
        daemon_->setStandardOutputFile(QProcess::nullDevice());
        daemon_->setStandardErrorFile(QProcess::nullDevice());
        daemon_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        daemon_->start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
        if (!daemon_->waitForStarted(5000)) {
            return QStringLiteral("gnome-keyring-daemon did not start: ") + daemon_->errorString();
        }
        // --unlock reads the login password up to the end of its input.
        daemon_->write("test-keyring-password");
        daemon_->closeWriteChannel();

        const QString probeName = QStringLiteral("private-keyring-probe");
        QDBusConnection probe = QDBusConnection::connectToBus(busAddress, probeName);
        const bool registered = waitUntil(
            [&probe] {
                return probe.isConnected()
                       && probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
            },
            15'000, 50);
        QDBusConnection::disconnectFromBus(probeName);
        return registered ? QString() : QStringLiteral("the keyring never appeared on the private bus");
    }

    void stop()
    {
        if (daemon_ && daemon_->state() != QProcess::NotRunning) {
            daemon_->terminate();
            if (!daemon_->waitForFinished(3000)) {
                daemon_->kill();
                daemon_->waitForFinished(3000);
            }
        }
        daemon_.reset();
    }

private:
    std::unique_ptr<QProcess> daemon_;
};

} // namespace larkspin::test
