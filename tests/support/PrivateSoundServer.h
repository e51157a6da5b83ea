#pragma once

#include "tests/support/ChildProcess.h"

// A sound server of the test's own: PulseAudio with one null sink, listening
// only on a socket in a fresh temporary folder, so that GStreamer plays into
// a real server (with its clock and its corked streams, as on a desktop)
// rather than the silent stand-in it falls back to without one. Header-only
// so that every test folder can use it.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace larkspin::test {

class PrivateSoundServer {
public:
    ~PrivateSoundServer() { stop(); }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

    // Starts the server and points this process's sound clients at it (until
    // stop()). Empty on success, else why not.
    QString start()
    {
        if (!folder_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        const QString home = folder_.filePath(QStringLiteral("home"));
        const QString runtime = folder_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        socket_ = folder_.filePath(QStringLiteral("native"));

        // Everything the server keeps (its cookie, its state) stays in the folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime + QStringLiteral("/pulse"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), home + QStringLiteral("/state"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        QProcess& server = server_.prepare();
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::MergedChannels);
        if (const QString failed = server_.start(
                QStringLiteral("pulseaudio"),
                {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                 QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                 QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
                 QStringLiteral("--load=module-null-sink sink_name=test_null"),
                 QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket_});
            !failed.isEmpty()) {
            return failed;
        }
        if (const QString failed =
                server_.waitUntilUp(QStringLiteral("socket"), [this] { return QFileInfo::exists(socket_); });
            !failed.isEmpty()) {
            return failed;
        }
        saved_ = qEnvironmentVariableIsSet("PULSE_SERVER") ? std::optional(qgetenv("PULSE_SERVER")) : std::nullopt;
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket_).toLocal8Bit());
        pointed_ = true;
        return {};
    }

    void stop()
    {
        if (pointed_) {
            if (saved_) {
                qputenv("PULSE_SERVER", *saved_);
            } else {
                qunsetenv("PULSE_SERVER");
            }
            pointed_ = false;
        }
        server_.stop();
    }

private:
    QTemporaryDir folder_;
    ChildProcess server_;
    QString socket_;
    std::optional<QByteArray> saved_;
    bool pointed_ = false;
};

} // namespace larkspin::test
