#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationIdentity.h"
#include "app/shell/UrlSchemeRouter.h"
#include "app/shell/PanelShowReport.h"
#include "app/shell/PanelWindowController.h"
#include "app/shell/QuitSignals.h"
#include "app/shell/SingleInstance.h"
#include "core/AppConfig.h"
#include "core/ProcessMemory.h"
#include "core/UserDefaults.h"
#include "core/async/NextTurn.h"
#include "core/async/SerialQueue.h"
#include "platform/linux/DisplayServerScreens.h"
#include "platform/linux/WaylandLayerSurface.h"
#include "platform/linux/X11Painting.h"
#include "platform/standin/StandinAppleScriptRunner.h"
#include "ui/chrome/PacedAnimationDriver.h"
#include "ui/chrome/PromptFrames.h"
#include "ui/chrome/Rendering.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QNetworkProxyFactory>
#include <QQuickWindow>
#include <QSet>

#include <cstdio>
#include <memory>

namespace {

// Reports when each Qt Quick window first reaches the screen (its first
// frame swapped), counted from launch.
class FirstFrameReport : public QObject {
public:
    explicit FirstFrameReport(const QElapsedTimer& started) : started_(started) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = event->type() == QEvent::Expose ? qobject_cast<QQuickWindow*>(watched) : nullptr;
        if (window && !seen_.contains(window)) {
            seen_.insert(window);
            // Queued from the render thread: a second frame may be queued
            // before the first is reported.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(window, &QQuickWindow::frameSwapped, this, [this, window, once] {
                if (!disconnect(*once)) {
                    return;
                }
                std::fprintf(stderr, "larkspin: window %s drawn after %lld ms\n",
                             qPrintable(window->objectName().isEmpty() ? window->title() : window->objectName()),
                             (long long)started_.elapsed());
            });
        }
        return false;
    }

private:
    const QElapsedTimer& started_;
    QSet<QObject*> seen_;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    larkspin::ProcessMemory::keepBigBlocksOutOfHeaps();
    // Then, before the application and its delegate: scripting is set up
    // once, from the main thread, before anything could send a script from
    // another. (Its queue's thread is the first the process starts.)
    larkspin::StandinAppleScriptRunner appleScript;
    appleScript.prepareOnMainThread();
    // Before any network access is made: every request follows the system's
    // proxy settings (http_proxy, https_proxy, no_proxy, the desktop's), also
    // under a Qt built not to by default; loopback peers are always direct.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // On Wayland the stages, the notch and the panel take their surfaces'
    // roles themselves (the desktop's layers), which Qt must know before its
    // connection is made.
    larkspin::WaylandLayerShell::prepareBeforeApplication();
    // On X11, painted frames go to the server without a round trip each.
    larkspin::X11Painting x11Painting;
    x11Painting.prepareBeforeApplication();
    // The status item's tray needs the widgets application.
    QApplication app(argc, argv);
    x11Painting.connected();
    // The status item's first title measures its words, and Qt's first
    // measure sets up the font database over every installed font
    // (fontconfig's list of them) and matches the application's font. Both
    // need only the application: they run beside the rest of the launch and
    // are there when the title is measured on the turn after the item
    // shows, the same measure of the same font as ever. Qt's font database
    // is safe to use from any thread; the main thread waits for it only if
    // it gets there first. The font itself is asked for here: the desktop's
    // theme that answers is the main thread's to ask.
    auto fontDatabase = std::make_unique<larkspin::SerialQueue>(QStringLiteral("Larkspin.fonts"));
    fontDatabase->async([font = QGuiApplication::font()] {
        QFontDatabase::families();
        QFontMetricsF(font).height();
    });
    larkspin::ApplicationIdentity::apply();
    // Before anything opens the application's defaults store.
    if (const larkspin::Result<bool> adopted = larkspin::UserDefaults::adoptEarlierStore(); !adopted) {
        std::fprintf(stderr, "larkspin: %s\n", qPrintable(adopted.error().message));
    }
    if (const auto problem = larkspin::UserDefaults::setAsideUnusableStore(QDateTime::currentDateTimeUtc())) {
        std::fprintf(stderr, "larkspin: %s\n", qPrintable(problem->message));
    }
    QApplication::setQuitOnLastWindowClosed(false);
    const bool reportStartup = qEnvironmentVariableIsSet("LARKSPIN_REPORT_STARTUP");
    FirstFrameReport firstFrames(started);
    if (reportStartup) {
        app.installEventFilter(&firstFrames);
    }
    // From here on a termination signal ends the app through its own quit
    // path (once the event loop runs), never halfway through a write.
    larkspin::QuitSignals quitSignals;

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const auto socketPath = larkspin::SingleInstance::defaultSocketPath(larkspin::AppConfig::bundleIdentifier());
    if (!socketPath) {
        std::fprintf(stderr, "larkspin: not started, no safe place to learn whether Larkspin already runs: %s\n",
                     qPrintable(socketPath.error().message));
        return 1;
    }
    larkspin::SingleInstance instance(*socketPath);
    switch (instance.claim(arguments)) {
    case larkspin::SingleInstance::Outcome::handedOver:
        return 0;
    case larkspin::SingleInstance::Outcome::failed:
        std::fprintf(stderr, "larkspin: not started, cannot tell whether Larkspin already runs: %s\n",
                     qPrintable(instance.failure()));
        return 1;
    case larkspin::SingleInstance::Outcome::primary:
        break;
    }

    // Outlives the panel's window, whose render thread reports to it.
    std::unique_ptr<larkspin::PanelShowReport> panelShows;
    larkspin::AppDelegate delegate(larkspin::AppEnvironment{.appleScriptRunner = &appleScript});
    quitSignals.setQuit([&delegate] { delegate.quit(); });
    QObject::connect(&instance, &larkspin::SingleInstance::received, &delegate,
                     &larkspin::AppDelegate::handleHandOver);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &larkspin::AppDelegate::applicationWillTerminate);
    if (qEnvironmentVariableIsSet("LARKSPIN_REPORT_PANEL_SHOW")) {
        panelShows = std::make_unique<larkspin::PanelShowReport>("larkspin");
        larkspin::PanelWindowController* panel = &delegate.panel();
        QObject::connect(panel, &larkspin::PanelWindowController::showStarted, panelShows.get(),
                         &larkspin::PanelShowReport::clickArrived);
        QObject::connect(panel, &larkspin::PanelWindowController::panelShown, panelShows.get(),
                         [&panelShows, panel] { panelShows->watch(panel->window()); });
    }
    delegate.applicationDidFinishLaunching();
    // The launch's own URLs, as the desktop opens them with the app.
    delegate.openURLs(larkspin::UrlSchemeRouter::urlsIn(arguments));
    if (reportStartup) {
        std::fprintf(stderr, "larkspin: status item visible after %lld ms\n", (long long)started.elapsed());
    }
    // What follows serves no part of the status item, so it waits until the
    // item is up. Qt Quick's renderer is fixed by the first window, and the
    // launch makes none before its event loop runs (the notch, the first-run
    // card and the panel all come on later turns); asking the X server for
    // its rendering extensions took up to a tenth of the time to the item.
    larkspin::Rendering::chooseRenderer(larkspin::directRenderingOffered());
    // In software every animated frame is painted on the CPU: animations
    // are drawn at most 30 times a second there, as the wipe is, each frame
    // on the wake-up that asked for it.
    std::unique_ptr<larkspin::PacedAnimationDriver> softwarePace;
    std::unique_ptr<larkspin::PromptFrames> promptFrames;
    if (larkspin::Rendering::drawsInSoftware()) {
        softwarePace = std::make_unique<larkspin::PacedAnimationDriver>(delegate.clock(),
                                                                        larkspin::Rendering::softwareFrameInterval);
        softwarePace->install();
        promptFrames = std::make_unique<larkspin::PromptFrames>();
    }
    // The font worker's work is done once the first title is measured, with
    // the rest of launching on the next turn: the thread goes after it.
    larkspin::onNextTurn(&app, [&fontDatabase] { fontDatabase.reset(); });
    return app.exec();
}
