#pragma once

// A real Secret Service (gnome-keyring, unlocked) on a private session bus
// that the test started, keeping its files in a folder of the test's own.
// Header-only so that every test folder can use it.

#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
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
        daemon.write(kPassword);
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

    // Locks the default collection, as a keyring stays locked in an
    // auto-login session until the user unlocks it. Empty on success, else
    // why not.
    static QString lock(const QString& busAddress)
    {
        return withSecretService(busAddress, [](QDBusConnection& bus) {
            QDBusMessage call = method(QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
            call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kDefaultCollection)});
            return failure(bus.call(call));
        });
    }

    // Unlocks it with the login password, as a user does at the desktop's
    // prompt (this keyring has no prompter): through gnome-keyring's own
    // interface for that, with the password in a plain session.
    static QString unlock(const QString& busAddress)
    {
        return withSecretService(busAddress, [](QDBusConnection& bus) {
            QDBusMessage open = method(QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
            open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
            const QDBusMessage opened = bus.call(open);
            if (const QString why = failure(opened); !why.isEmpty()) {
                return why;
            }
            const QDBusObjectPath session = opened.arguments().value(1).value<QDBusObjectPath>();
            QDBusMessage alias = method(QStringLiteral("/org/freedesktop/secrets"),
                                        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
            alias << QStringLiteral("default");
            const QDBusMessage found = bus.call(alias);
            if (const QString why = failure(found); !why.isEmpty()) {
                return why;
            }
            QDBusArgument secret;
            secret.beginStructure();
            secret << session << QByteArray() << QByteArray(kPassword) << QStringLiteral("text/plain");
            secret.endStructure();
            QDBusMessage unlock =
                method(QStringLiteral("/org/freedesktop/secrets"),
                       QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                       QStringLiteral("UnlockWithMasterPassword"));
            unlock << found.arguments().value(0) << QVariant::fromValue(secret);
            return failure(bus.call(unlock));
        });
    }

private:
    static constexpr char kPassword[] = "test-keyring-password";
    static constexpr char kDefaultCollection[] = "/org/freedesktop/secrets/aliases/default";

    static QDBusMessage method(const QString& path, const QString& interface, const QString& name)
    {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, name);
    }

    static QString failure(const QDBusMessage& reply)
    {
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() + u' ' + reply.errorMessage()
                                                          : QString();
    }

    template <typename Act>
    static QString withSecretService(const QString& busAddress, Act act)
    {
        const QString name = QStringLiteral("private-keyring-control");
        QString why;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
            why = bus.isConnected() ? act(bus) : QStringLiteral("the private bus is not reachable");
        }
        QDBusConnection::disconnectFromBus(name);
        return why;
    }

    ChildProcess daemon_;
};

} // namespace larkspin::test
