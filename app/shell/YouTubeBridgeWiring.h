#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/wire/YouTubeTabState.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "settings/YouTubeBrowserPreference.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace larkspin {

class AppNotifications;
class BrowserLauncher;
class ChromeExtensionSupport;
class Clock;
class DistributedNotificationCenter;
class YouTubeBridgeLink;
class YouTubeBrowserAnswer;
class YouTubeController;
class YouTubeSafariExtensionBridge;

// The browser side of YouTube: the browsers it opens in, the application's
// defaults where the bridge remembers the companion extension's browser, the
// browser bridge (started with the services) with the controller the driver
// drives through it, the system's answer for which browser plays YouTube and
// the Chrome host registration. Main thread.
class YouTubeBridgeWiring {
public:
    struct Services {
        Clock& clock;
        AppNotifications& notifications;
        // What the user prefers YouTube to play in.
        std::function<YouTubeBrowserPreference()> preference;
        // Starts the browsers YouTube opens in; the desktop's programs when null.
        BrowserLauncher* browserLauncher = nullptr;
    };

    explicit YouTubeBridgeWiring(Services services);
    ~YouTubeBridgeWiring();

    // The driver's hooks into the bridge, which starts after the coordinator:
    // the driver asks for it at each action. `wiring` finds this wiring while
    // it exists.
    static void hookDriver(YouTubeDriver::Hooks& hooks, std::function<YouTubeBridgeWiring*()> wiring);

    // Starts the bridge on `port` (0: the build's loopback port) with the
    // controller over it; `broadcasts` is where the Safari extension's side
    // channel would announce its state (none: not followed).
    void start(quint16 port, DistributedNotificationCenter* broadcasts);
    // Registers the Chrome host, and again whenever a play waits for it.
    void startChromeHost();
    // The driver finds no controller from here on, also when the bridge's end
    // resumes its waits.
    void dropController();

    BrowserLauncher& browserLauncher() const { return *browserLauncher_; }
    QSettings& defaults() const { return *defaults_; }
    // None before the services start.
    YouTubeSafariExtensionBridge* bridge() const { return bridge_.get(); }
    YouTubeController* controller() const { return controller_.get(); }
    void requestState();
    std::optional<YouTubeTabState> tabState() const;
    // Opens a YouTube address in the browser YouTube plays in, the companion
    // extension's own when it is known.
    void openInBrowser(const QString& url, YouTubeBrowser browser);
    // The browser that plays YouTube, as the system last said.
    YouTubeBrowser browserNow();
    // A play that waits for the Chromium extension installs the host again
    // (the installer exists once the bridge runs).
    void registerChromeHost();

private:
    Services services_;
    std::unique_ptr<BrowserLauncher> ownedBrowserLauncher_;
    BrowserLauncher* browserLauncher_ = nullptr;
    std::unique_ptr<QSettings> defaults_;
    std::shared_ptr<YouTubeSafariExtensionBridge> bridge_;
    // The bridge as the YouTube driver uses it, and the controller over it.
    std::unique_ptr<YouTubeBridgeLink> bridgeLink_;
    std::unique_ptr<YouTubeController> controller_;
    std::unique_ptr<YouTubeBrowserAnswer> browserAnswer_;
    std::shared_ptr<ChromeExtensionSupport> chromeSupport_;
};

} // namespace larkspin
