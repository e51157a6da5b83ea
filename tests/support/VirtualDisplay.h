#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace larkspin::test {

// An X server of the test's own (Xvfb on a display number it picks itself),
// with no compositor and a white root window, and on demand a tray host
// (trayer) on it. Header-only so that test mains and tests can both use it.
class VirtualDisplay {
public:
    // Empty on success, else why not.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            return QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)");
        }
        // A test that crashes takes its X server with it.
        QProcess& server = server_.prepare(SIGTERM);
        server.setProcessChannelMode(QProcess::SeparateChannels);
        if (const QString failed = server_.start(QStringLiteral("Xvfb"),
                                                 {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                  QStringLiteral("-screen"), QStringLiteral("0"),
                                                  QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"),
                                                  QStringLiteral("tcp"), QStringLiteral("-wr")});
            !failed.isEmpty()) {
            return failed;
        }
        const QDeadlineTimer deadline(10000);
        while (!server.canReadLine() && !deadline.hasExpired() && server.state() == QProcess::Running) {
            server.waitForReadyRead(100);
        }
        const QString number = QString::fromUtf8(server.readLine()).trimmed();
        if (number.isEmpty()) {
            return QStringLiteral("Xvfb named no display: ") + QString::fromUtf8(server.readAllStandardError());
        }
        name_ = QLatin1Char(':') + number;
        return {};
    }

    // Starts trayer on the display and waits until its panel is there.
    // Empty on success, else why not.
    QString startTray()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            return QStringLiteral("trayer is not installed (scripts/install-deps installs it)");
        }
        tray_.prepare(SIGTERM).setProcessEnvironment(environment());
        if (const QString failed = tray_.start(QStringLiteral("trayer"),
                                               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                                QStringLiteral("right"), QStringLiteral("--widthtype"),
                                                QStringLiteral("request"), QStringLiteral("--height"),
                                                QStringLiteral("24")});
            !failed.isEmpty()) {
            return failed;
        }
        // trayer claims the tray as it maps its panel window.
        const bool up = waitUntil(
            [this] {
                QProcess probe;
                probe.setProcessEnvironment(environment());
                probe.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
                probe.waitForFinished(3000);
                return probe.readAllStandardOutput().contains("(\"panel\" \"trayer\")");
            },
            10000, 50);
        return up ? QString() : QStringLiteral("trayer's panel never appeared");
    }

    void stop()
    {
        tray_.stop();
        server_.stop();
    }

    // ":N".
    QString name() const { return name_; }

    // This process's environment pointed at the display, on the X11 platform.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

private:
    // Stopped in the reverse order: the tray host before its display.
    ChildProcess server_;
    ChildProcess tray_;
    QString name_;
};

// The display a display test's main started for this run, or none.
inline VirtualDisplay*& displayOfThisRun()
{
    static VirtualDisplay* display = nullptr;
    return display;
}

} // namespace larkspin::test
