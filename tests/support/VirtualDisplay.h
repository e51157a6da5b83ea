#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>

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
        if (connection_) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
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

    // The root window's pixels in `area`, read from the server over a
    // connection of the test's own; empty when they cannot be read. Cheap
    // enough to compare pictures many times a second on a loaded machine,
    // where starting a program for each picture is not.
    QByteArray grab(const QRect& area)
    {
        if (!connection_) {
            int screenNumber = 0;
            connection_ = xcb_connect(name_.toLatin1().constData(), &screenNumber);
            if (xcb_connection_has_error(connection_)) {
                xcb_disconnect(connection_);
                connection_ = nullptr;
                return {};
            }
            xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
            for (int i = 0; i < screenNumber && it.rem; ++i) {
                xcb_screen_next(&it);
            }
            root_ = it.data->root;
        }
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0U);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
        if (!reply) {
            return {};
        }
        QByteArray pixels(reinterpret_cast<const char*>(xcb_get_image_data(reply)), xcb_get_image_data_length(reply));
        std::free(reply);
        return pixels;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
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
