#pragma once

// A Wayland compositor of the test's own: sway on its headless backend, with
// one output, no input devices and a bar (which keeps its strip along one
// screen edge as a desktop's panel does), run as another account because
// sway refuses root, in a runtime folder of the test's own handed to that
// account. Programs under test (root) connect to its socket; `grim` reads its
// pixels and `swaymsg` asks it about its windows and moves its pointer.
// Header-only so that every test folder can use it.

#include "tests/support/AnotherUser.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// A step of a test on the compositor that answers what went wrong, or
// nothing.
#define ASSERT_NO_PROBLEM(step)                                                                                    \
    do {                                                                                                           \
        const QString problem = (step);                                                                           \
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();                                                  \
    } while (false)

namespace larkspin::test {

class HeadlessSway {
public:
    static constexpr int width = 800;
    static constexpr int height = 600;
    // What the configuration below draws, for the tests' pixel probes.
    static constexpr int barHeight = 30;
    static QColor background() { return QColor(0x20, 0x40, 0x80); }
    static QColor barColour() { return QColor(0, 0, 0); }

    enum class BarEdge { top, bottom };

    // Empty when the compositor runs and takes connections, else why not
    // (for GTEST_SKIP when the machine cannot run one).
    QString start(BarEdge bar = BarEdge::top)
    {
        if (const QString why = AnotherUser::unavailable(); !why.isEmpty()) {
            return QStringLiteral("sway refuses to run as root: ") + why;
        }
        for (const QString& program : {QStringLiteral("sway"), QStringLiteral("swaymsg"), QStringLiteral("grim")}) {
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                return program + QStringLiteral(" is not installed (scripts/install-deps installs it)");
            }
        }
        if (!folder_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        // Its own runtime folder, owned by the account sway runs as; root
        // reaches the socket in it all the same.
        runtime_ = folder_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime_);
        const QByteArray runtimePath = QFile::encodeName(runtime_);
        if (::chown(runtimePath.constData(), AnotherUser::uid, AnotherUser::uid) != 0
            || ::chmod(runtimePath.constData(), 0700) != 0) {
            return QStringLiteral("the runtime folder could not be handed to the compositor's account");
        }
        clientRuntime_ = folder_.filePath(QStringLiteral("client-runtime"));
        QDir().mkpath(clientRuntime_);
        ::chmod(QFile::encodeName(clientRuntime_).constData(), 0700);
        const QString config = folder_.filePath(QStringLiteral("config"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return QStringLiteral("the compositor's configuration could not be written");
        }
        file.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0 bg %3 solid_color\n"
                                  "default_border none\ndefault_floating_border none\n"
                                  // The pointer stays where the test puts it.
                                  "mouse_warping none\nfocus_follows_mouse no\n"
                                  "bar {\n  position %4\n  mode dock\n  height %5\n"
                                  "  colors {\n    background %6\n  }\n}\n")
                       .arg(width)
                       .arg(height)
                       .arg(background().name())
                       .arg(bar == BarEdge::top ? QStringLiteral("top") : QStringLiteral("bottom"))
                       .arg(barHeight)
                       .arg(barColour().name())
                       .toUtf8());
        file.close();
        ::chmod(QFile::encodeName(folder_.path()).constData(), 0755);
        ::chmod(QFile::encodeName(config).constData(), 0644);

        QProcess& process = sway_.prepare(SIGTERM);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        env.insert(QStringLiteral("HOME"), folder_.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("SWAYSOCK"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const auto [program, arguments] =
            AnotherUser::command(QStringLiteral("sway"), {QStringLiteral("-c"), config});
        if (const QString failed = sway_.start(program, arguments); !failed.isEmpty()) {
            return failed;
        }
        // Up once both sockets are there and the bar has taken its strip.
        if (const QString failed = sway_.waitUntilUp(QStringLiteral("sockets and bar"),
                                                     [this] { return !socket().isEmpty() && !ipc().isEmpty()
                                                                     && barUp(); });
            !failed.isEmpty()) {
            return failed;
        }
        return {};
    }

    void stop() { sway_.stop(); }

    // The environment a client of this compositor runs with.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The socket by its whole path; the clients' own runtime folder is
        // one of root's.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), clientRuntime_);
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QDir(runtime_).filePath(socket()));
        env.insert(QStringLiteral("SWAYSOCK"), QDir(runtime_).filePath(ipc()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }

    // Starts `program` as a client of this compositor and waits until it
    // prints `line` on its output. Empty once it did, else what went wrong.
    QString startClient(ChildProcess& client, const QString& program, const QStringList& arguments,
                        const QByteArray& line = "shown") const
    {
        QProcess& process = client.prepare();
        process.setProcessEnvironment(clientEnvironment());
        if (const QString failed = client.start(program, arguments); !failed.isEmpty()) {
            return failed;
        }
        return waitForLine(client, line);
    }

    // Waits until the client prints the line, reading past those before it.
    // Empty once it did, else what went wrong.
    static QString waitForLine(ChildProcess& client, const QByteArray& wanted)
    {
        return client.waitUntilUp(QString::fromLatin1(wanted), [&] {
            while (client->canReadLine()) {
                if (client->readLine().trimmed() == wanted) {
                    return true;
                }
            }
            return false;
        });
    }

    // Floats the window of that title and moves it to `frame`, then waits
    // until `colour` shows at its top-left corner and no more just past its
    // bottom-right one. Empty once it did, else what went wrong. On a loaded
    // machine sway now and then floats and moves the window but leaves it
    // at its old size (seen in whole-suite runs at 15 jobs), so the command
    // is sent again each few seconds the window has not settled.
    QString floatWindow(const QString& title, const QRect& frame, const QColor& colour) const
    {
        const QStringList command{QStringLiteral("[title=\"%1\"] floating enable, resize set %2 %3, "
                                                 "move absolute position %4 %5")
                                      .arg(title)
                                      .arg(frame.width())
                                      .arg(frame.height())
                                      .arg(frame.x())
                                      .arg(frame.y())};
        const QPoint corner = frame.topLeft() + QPoint(2, 2);
        const QPoint past = frame.bottomRight() + QPoint(4, 4);
        const auto settled = [&] {
            const QImage shot = screenshot();
            return near(shot.pixelColor(corner), colour) && !near(shot.pixelColor(past), colour);
        };
        constexpr int kResendMs = 3000;
        for (int waited = 0; waited < kPeerBudgetMs; waited += kResendMs) {
            if (swaymsg(command).isEmpty()) {
                return QStringLiteral("sway did not float the window");
            }
            if (waitUntil(settled, kResendMs, 50)) {
                return {};
            }
        }
        const QImage shot = screenshot();
        return QStringLiteral("the window never settled where it was moved (%1 at its corner, %2 past it)")
            .arg(shot.pixelColor(corner).name(), shot.pixelColor(past).name());
    }

    // Colours as drawn: Qt Quick's scene rounds on its own, within a few steps.
    static bool near(const QColor& a, const QColor& b)
    {
        constexpr int kSteps = 4;
        return std::abs(a.red() - b.red()) <= kSteps && std::abs(a.green() - b.green()) <= kSteps
               && std::abs(a.blue() - b.blue()) <= kSteps;
    }

    // A point of the output and the colour it must show there.
    struct Probe {
        const char* where;
        QPoint at;
        QColor expected;
    };
    // The output once every probe holds: surfaces are placed and drawn in the
    // compositor's own time, so a picture is judged once it settles, or as it
    // stands when the budget ends.
    QImage settledScreenshot(std::initializer_list<Probe> probes) const
    {
        QImage shot;
        waitUntil(
            [&] {
                shot = screenshot();
                return std::all_of(probes.begin(), probes.end(),
                                   [&](const Probe& p) { return near(shot.pixelColor(p.at), p.expected); });
            },
            kPeerBudgetMs);
        return shot;
    }
    // Each probe that `shot` does not hold, one line each; empty when all do.
    static std::string unheld(const QImage& shot, std::initializer_list<Probe> probes)
    {
        std::string out;
        for (const Probe& p : probes) {
            if (!near(shot.pixelColor(p.at), p.expected)) {
                out += std::string(p.where) + ": " + shot.pixelColor(p.at).name().toStdString() + ", not "
                       + p.expected.name().toStdString() + "\n";
            }
        }
        return out;
    }

    // What `swaymsg args` prints, or empty when it failed.
    QString swaymsg(const QStringList& arguments) const { return run(QStringLiteral("swaymsg"), arguments); }

    // The whole output as it shows now; null when grim failed.
    QImage screenshot() const
    {
        const QString file = folder_.filePath(QStringLiteral("shot.png"));
        QFile::remove(file);
        run(QStringLiteral("grim"), {file});
        return QImage(file);
    }

    QString runtimeFolder() const { return runtime_; }

private:
    QString socket() const
    {
        const QStringList found = QDir(runtime_).entryList({QStringLiteral("wayland-*")}, QDir::System);
        for (const QString& name : found) {
            if (!name.endsWith(QLatin1String(".lock"))) {
                return name;
            }
        }
        return {};
    }

    QString ipc() const
    {
        const QStringList found = QDir(runtime_).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        return found.isEmpty() ? QString() : found.first();
    }

    bool barUp() const
    {
        // The bar's strip (black) has come over the background at one edge.
        const QImage shot = screenshot();
        const QColor bar = barColour();
        return !shot.isNull() && (shot.pixelColor(width / 2, 5) == bar || shot.pixelColor(width / 2, height - 5) == bar);
    }

    QString run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(clientEnvironment());
        process.start(program, arguments);
        if (!process.waitForFinished(kPeerBudgetMs) || process.exitCode() != 0) {
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir folder_;
    QString runtime_;
    QString clientRuntime_;
    ChildProcess sway_;
};

} // namespace larkspin::test
