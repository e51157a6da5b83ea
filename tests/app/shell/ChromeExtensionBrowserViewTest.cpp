#include "app/shell/AppDelegate.h"
#include "app/shell/PlaybackWiring.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/ManualClock.h"
#include "nowplaying/NowPlayingService.h"
#include "platform/BrowserLauncher.h"
#include "settings/SettingsStore.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempAppFolders.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/SetupWindowCoordinator.h"
#include "ui/setup/YouTubePage.h"

#include <QCoreApplication>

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
// extension lives, and the desktop's opener of folders.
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
        for (const char* name : {"google-chrome", "brave-browser", "xdg-open"}) {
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

    // `firstRunCard`: a first launch opens the first-run card, and the
    // settings windows with it, before the services start.
    void launch(bool firstRunCard = true)
    {
        delegate.reset();
        AppEnvironment env;
        env.openFirstRunCard = firstRunCard;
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
    // Waits until the bridge has noted `browser` as the extension's.
    bool notesExtensionBrowser(const QString& browser)
    {
        return waitUntil(
            [&] {
                settle();
                return QSettings().value(QLatin1String(YouTubeBrowserRouter::kBrowserKey)).toString() == browser;
            },
            5000);
    }
    // A frame of the extension's tab: it plays a video.
    void reportTab(QTcpSocket& socket)
    {
        YouTubeTabState tab;
        tab.uuid = QStringLiteral("tab-1");
        tab.url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
        tab.videoID = QStringLiteral("abcdefghijk");
        tab.title = QStringLiteral("A Song");
        tab.seq = 1;
        tab.updatedAtMs = clock.nowMs();
        YouTubeBridgeMessage message;
        message.type = YouTubeBridgeMessageType::stateUpdate;
        message.token = YouTubeBridgeConstants::token();
        message.state = tab;
        message.timestampMs = clock.nowMs();
        ASSERT_TRUE(LengthPrefixedJSON::send(message, socket));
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
        EXPECT_TRUE(notesExtensionBrowser(QStringLiteral("com.brave.Browser")))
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

// Settings first opened once the services run reach the running bridge,
// open YouTube where the extension lives, and show the program's file
// through the desktop's programs when no file manager answers on the bus.
TEST_F(ChromeExtensionBrowser, TheSettingsReachTheBridgeItsBrowserAndTheDesktopsPrograms)
{
    launch(false);
    QTcpSocket extension;
    connectExtension(extension, QStringLiteral("com.brave.Browser"));
    ASSERT_TRUE(notesExtensionBrowser(QStringLiteral("com.brave.Browser")));
    SetupWindowCoordinator& windows = delegate->setupCoordinator();
    windows.show(SetupStartSection::settings);
    settle();
    ASSERT_NE(windows.view(), nullptr);
    auto* page = windows.view()->findChild<YouTubePage*>();
    ASSERT_NE(page, nullptr);
    auto* model = qobject_cast<SetupModel*>(page->property("model").value<QObject*>());
    ASSERT_NE(model, nullptr);

    reportTab(extension);
    EXPECT_TRUE(waitUntil(
        [&] {
            settle();
            model->refreshStatus();
            settle();
            return model->snapshot().chromeExtensionSeen && model->snapshot().chromeTabConnected;
        },
        5000))
        << "the settings never saw the extension's tab on the bridge";

    launcher.started.clear();
    model->openYouTubeInChrome();
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started[0], QStringLiteral("brave-browser https://www.youtube.com/"));

    launcher.started.clear();
    model->revealLarkspinInFinder();
    EXPECT_TRUE(waitUntil(
        [&] {
            settle();
            return !launcher.started.isEmpty();
        },
        5000));
    EXPECT_EQ(launcher.started.value(0),
              QStringLiteral("xdg-open ") + QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
}

} // namespace
} // namespace larkspin::test
