#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"

// A private D-Bus session bus for integration tests, plus small helpers to run
// command-line peers against it while the calling thread keeps serving its
// own bus objects. Header-only so that every test folder can include it.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

namespace larkspin::test {

class PrivateSessionBus {
public:
    // Starts dbus-daemon with a configuration of our own that listens only
    // on a socket in a fresh temporary folder. Empty on success, else why not.
    // Services described in serviceFolder (none when empty) are started by
    // the bus when asked for, in `environment`.
    QString start(const QString& serviceFolder = {},
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        if (!folder_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        const QString config = folder_.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return QStringLiteral("cannot write ") + config;
        }
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "%2"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(folder_.path(),
                            serviceFolder.isEmpty()
                                ? QString()
                                : QStringLiteral("  <servicedir>%1</servicedir>\n").arg(serviceFolder))
                       .toUtf8());
        file.close();

        // A bus left running by a test that must keep it to its end (a GLib
        // client ends its process when its bus goes) still ends with it.
        QProcess& daemon = daemon_.prepare(SIGTERM);
        daemon.setProcessChannelMode(QProcess::SeparateChannels);
        daemon.setProcessEnvironment(environment);
        if (const QString failed = daemon_.start(QStringLiteral("dbus-daemon"),
                                                 {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
            !failed.isEmpty()) {
            return failed;
        }
        if (const QString failed = daemon_.waitUntilUp(QStringLiteral("address on its output"),
                                                       [&daemon] { return daemon.canReadLine(); });
            !failed.isEmpty()) {
            return failed;
        }
        address_ = QString::fromUtf8(daemon.readLine()).trimmed();
        return {};
    }

    void stop() { daemon_.stop(); }

    QString address() const { return address_; }

    // This process's environment with the private bus as the session bus.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        return env;
    }

private:
    QTemporaryDir folder_;
    ChildProcess daemon_;
    QString address_;
};

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end (at most timeoutMs) while this thread's events
// keep flowing, so that bus objects living here can answer it.
inline ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                       int timeoutMs = 10000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    waitUntil([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs, 5);
    ToolRun run;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

// Keeps events flowing until the condition holds or timeoutMs passes (real
// time: for outside processes, never for a timing rule of our own).
inline bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return waitUntil(condition, timeoutMs, 5);
}

} // namespace larkspin::test
