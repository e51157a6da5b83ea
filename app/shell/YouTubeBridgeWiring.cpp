/*
 * Ties the YouTube driver to the bridge of the browser extension and to the launcher that opens
 * pages. hookDriver() gives the driver its hooks, start() builds bridge, link and controller, and
 * startChromeHost() registers the native host for the browser. Methods that need one of these
 * parts check for it, so calls made before the start find no tab state and do nothing to the
 * bridge. Which browser plays YouTube is worked out in browserNow(), for the driver and the bridge
 * alike.
 */
#include "app/shell/YouTubeBridgeWiring.h"

#include "bridge/ChromeExtensionSupport.h"
#include "bridge/YouTubeBrowserAnswer.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "platform/linux/ProcessBrowserLauncher.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

#include <QSettings>

namespace larkspin {

YouTubeBridgeWiring::YouTubeBridgeWiring(Services services)
    : services_(std::move(services))
{
    // A launcher from the services is only borrowed; the one made here is owned.
    if (services_.browserLauncher) {
        browserLauncher_ = services_.browserLauncher;
    } else {
        ownedBrowserLauncher_ = std::make_unique<ProcessBrowserLauncher>();
        browserLauncher_ = ownedBrowserLauncher_.get();
    }
    // Without arguments, QSettings goes by the organisation and application names set on the
    // application object.
    defaults_ = std::make_unique<QSettings>();
}

YouTubeBridgeWiring::~YouTubeBridgeWiring() = default;

// The hooks keep the function and not a pointer, and call it each time. They can therefore be set
// before the wiring exists, and a null answer leads to a fallback or to no action.
void YouTubeBridgeWiring::hookDriver(YouTubeDriver::Hooks& hooks, std::function<YouTubeBridgeWiring*()> wiring)
{
    hooks.tabState = [wiring]() -> std::optional<YouTubeTabState> {
        YouTubeBridgeWiring* w = wiring();
        return w ? w->tabState() : std::nullopt;
    };
    hooks.controller = [wiring]() -> YouTubeController* {
        YouTubeBridgeWiring* w = wiring();
        return w ? w->controller() : nullptr;
    };
    // Safari is not on this desktop: the Chromium browser is YouTube's only road.
    hooks.safariOnSystem = false;
    hooks.browsers.currentBrowser = [wiring] {
        YouTubeBridgeWiring* w = wiring();
        return w ? w->browserNow() : YouTubeBrowser::safari;
    };
    hooks.browsers.openInBrowser = [wiring](const QString& url, YouTubeBrowser browser) {
        if (YouTubeBridgeWiring* w = wiring()) {
            w->openInBrowser(url, browser);
        }
    };
    hooks.browsers.registerChromeHost = [wiring] {
        if (YouTubeBridgeWiring* w = wiring()) {
            w->registerChromeHost();
        }
    };
}

void YouTubeBridgeWiring::start(quint16 port, DistributedNotificationCenter* broadcasts)
{
    YouTubeSafariExtensionBridge::Settings settings;
    settings.port = port;
    // The Safari side's tools and the shared defaults suite are never named
    // here: without Safari they stay absent, and their paths stay quiet.
    settings.broadcasts = broadcasts;
    // Where the companion extension's browser is remembered for the next
    // time YouTube opens.
    settings.defaults = defaults_.get();
    settings.browsers = browserLauncher_;
    bridge_ = std::make_shared<YouTubeSafariExtensionBridge>(services_.clock, services_.notifications,
                                                             std::move(settings));
    // The bridge asks which browser plays YouTube now and what the user
    // prefers, for its routing and Safari's stand-down.
    bridge_->setBrowserCallbacks([this]() { return browserNow(); }, services_.preference);
    // The link refers to the bridge and the controller to the link, which fixes the order in which
    // they are made.
    bridgeLink_ = YouTubeBridgeLink::over(*bridge_);
    controller_ = std::make_unique<YouTubeController>(*bridgeLink_);
    // Started last, so that the callbacks and the controller are in place when the bridge begins
    // its work.
    bridge_->start();
}

void YouTubeBridgeWiring::startChromeHost()
{
    chromeSupport_ = std::make_shared<ChromeExtensionSupport>();
    chromeSupport_->registerIfNeeded();
}

void YouTubeBridgeWiring::dropController()
{
    // The controller goes first, because it refers to the link. The bridge stays, so tabState()
    // and openInBrowser() can still use it.
    controller_.reset();
    bridgeLink_.reset();
}

void YouTubeBridgeWiring::registerChromeHost()
{
    // Nothing to repeat until startChromeHost() has made the support object.
    if (chromeSupport_) {
        chromeSupport_->registerIfNeeded();
    }
}

void YouTubeBridgeWiring::requestState()
{
    if (bridge_) {
        bridge_->requestState();
    }
}

void YouTubeBridgeWiring::openInBrowser(const QString& url, YouTubeBrowser browser)
{
    // The browser that the extension is connected from, if known; nullopt without a bridge, and
    // the router then decides without it.
    const std::optional<QString> connected = bridge_ ? bridge_->chromeBrowserBundleID() : std::nullopt;
    YouTubeBrowserRouter::openInFront(url, browser, *defaults_, connected, *browserLauncher_);
}

YouTubeBrowser YouTubeBridgeWiring::browserNow()
{
    if (!browserAnswer_) {
        // The closure takes the settings pointer alone and needs nothing else of the wiring.
        QSettings* defaults = defaults_.get();
        browserAnswer_ = std::make_unique<YouTubeBrowserAnswer>(
            services_.clock, [defaults](YouTubeBrowserPreference preference, double nowSeconds) {
                return YouTubeBrowserRouter::currentBrowser(preference, *defaults, nowSeconds);
            });
    }
    // The answer object is kept between calls, but the user's preference is asked for afresh each
    // time, so a change counts from the next call.
    return browserAnswer_->now(services_.preference());
}

std::optional<YouTubeTabState> YouTubeBridgeWiring::tabState() const
{
    return bridge_ ? bridge_->lastState() : std::nullopt;
}

} // namespace larkspin
