#include "app/shell/AppDelegate.h"
#include "app/shell/PlaybackWiring.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/async/ManualClock.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/BrowserLauncher.h"
#include "settings/SettingsStore.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

// Finds programs as the desktop does and records what it would start.
class RecordingLauncher final : public BrowserLauncher {
public:
    QString findProgram(const QString& name) const override { return QStandardPaths::findExecutable(name); }
    bool start(const QString& program, const QStringList& arguments) override
    {
        started.append(QFileInfo(program).fileName() + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        return true;
    }
    QStringList started;
};

// The whole application with its services on a private bus and a bridge
// port of its own; two Chromium-family browsers are installed, Chrome (the
// first a launch would fall back to) and Brave, where the companion
// extension lives.
class ChromeExtensionBrowser : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // Every session-bus client of this process (ctest runs each test in
        // one of its own) uses a private bus, which stays up to the end of
        // the process: a GLib client ends its process when its bus goes.
        static PrivateSessionBus* const bus = new PrivateSessionBus;
        static const QString busError = bus->start();
        ASSERT_TRUE(busError.isEmpty()) << busError.toStdString();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        const QString bin = path(QStringLiteral("bin"));
        QDir().mkpath(bin);
        for (const char* name : {"google-chrome", "brave-browser"}) {
            QFile program(bin + QLatin1Char('/') + QString::fromLatin1(name));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\nexit 0\n");
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        savedPath = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + savedPath);
        port = freeLoopbackPort();
        launch();
    }
    void TearDown() override
    {
        delegate.reset();
        qputenv("PATH", savedPath);
        TempAppFolders::TearDown();
    }

    void launch()
    {
        delegate.reset();
        AppEnvironment env;
        env.clock = &clock;
        env.settingsPath = path(QStringLiteral("settings.json"));
        env.bridgePort = port;
        env.browserLauncher = &launcher;
        env.quit = [] {};
        delegate = std::make_unique<AppDelegate>(env);
        delegate->applicationDidFinishLaunching();
        delegate->settingsStore().setYoutubeBrowserPreference(YouTubeBrowserPreference::chrome);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(0));
        }
    }

    // The Chromium host's first frame for an extension running in `browser`.
    void connectExtension(QTcpSocket& socket, const QString& browser)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
        const QByteArray body = QStringLiteral(R"({"type":"HELLO","token":"%1","source":"chrome","browser":"%2"})")
                                    .arg(YouTubeBridgeConstants::token(), browser)
                                    .toUtf8();
        QByteArray header(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(body.size()), header.data());
        socket.write(header + body);
        socket.flush();
    }

    QByteArray savedPath;
    quint16 port = 0;
    ManualClock clock;
    RecordingLauncher launcher;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(ChromeExtensionBrowser, TheExtensionsBrowserIsRememberedAndYouTubeOpensThere)
{
    {
        QTcpSocket extension;
        connectExtension(extension, QStringLiteral("com.brave.Browser"));
        EXPECT_TRUE(waitUntil(
            [&] {
                settle();
                return QSettings().value(QLatin1String(YouTubeBrowserRouter::kBrowserKey)).toString()
                       == QLatin1String("com.brave.Browser");
            },
            5000))
            << "the extension's browser was never noted";
        delegate->playback().nowPlaying().performStatusAction(StatusDisplay::OpenAction::openYouTube);
        ASSERT_EQ(launcher.started.size(), 1);
        EXPECT_TRUE(launcher.started[0].startsWith(QStringLiteral("brave-browser https://")))
            << launcher.started[0].toStdString();
    }

    // The next run, before the extension connects again.
    launch();
    launcher.started.clear();
    delegate->playback().nowPlaying().performStatusAction(StatusDisplay::OpenAction::openYouTube);
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_TRUE(launcher.started[0].startsWith(QStringLiteral("brave-browser https://")))
        << launcher.started[0].toStdString();
}

} // namespace
} // namespace larkspin::test
