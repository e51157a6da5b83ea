// The services the delegate starts and leaves running: the secret store, the
// browser bridge and the Chrome host registration. Kept apart from the
// settings headers, whose browser-preference type shares its name with the
// bridge's.
#include "app/shell/AppDelegate.h"

#include "services/KeychainStore.h"
#include "bridge/ChromeExtensionSupport.h"
#include "bridge/YouTubeBrowserAnswer.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "platform/linux/QtKeychainBackend.h"
#include "settings/SettingsStore.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"
#include "app/shell/SettingsWindowWiring.h"

#include <QPointer>

namespace larkspin {

void AppDelegate::installSecretStore()
{
    KeychainStore::setBackend(std::make_shared<QtKeychainBackend>());
}

void AppDelegate::startServices()
{
    YouTubeSafariExtensionBridge::Settings settings;
    settings.port = env_.bridgePort;
    // Where the companion extension's browser is remembered for the next
    // time YouTube opens.
    settings.defaults = defaults_.get();
    settings.browsers = browserLauncher_;
    bridge_ = std::make_shared<YouTubeSafariExtensionBridge>(*clock_, *notifications_, std::move(settings));
    // The bridge asks which browser plays YouTube now and what the user
    // prefers, for its routing and Safari's stand-down.
    const QPointer<AppDelegate> self(this);
    bridge_->setBrowserCallbacks(
        [self]() { return self ? self->youtubeBrowserNow() : YouTubeBrowser::safari; },
        [self]() {
            return self ? self->settingsStore_->youtubeBrowserPreference() : YouTubeBrowserPreference::automatic;
        });
    bridgeLink_ = YouTubeBridgeLink::over(*bridge_);
    youtubeController_ = std::make_unique<YouTubeController>(*bridgeLink_);
    bridge_->start();
    // A first launch made the setup window, and its facts, before this.
    if (settingsWindows_) {
        settingsWindows_->attachBridge(bridge_.get());
    }
    chromeSupport_ = std::make_shared<ChromeExtensionSupport>();
    chromeSupport_->registerIfNeeded();
}

void AppDelegate::requestBridgeState()
{
    if (bridge_) {
        bridge_->requestState();
    }
}

void AppDelegate::openInBrowser(const QString& url, YouTubeBrowser browser)
{
    const std::optional<QString> connected = bridge_ ? bridge_->chromeBrowserBundleID() : std::nullopt;
    YouTubeBrowserRouter::openInFront(url, browser, *defaults_, connected, *browserLauncher_);
}

YouTubeBrowser AppDelegate::youtubeBrowserNow()
{
    if (!youtubeBrowserAnswer_) {
        QSettings* defaults = defaults_.get();
        youtubeBrowserAnswer_ = std::make_unique<YouTubeBrowserAnswer>(
            *clock_, [defaults](YouTubeBrowserPreference preference, double nowSeconds) {
                return YouTubeBrowserRouter::currentBrowser(preference, *defaults, nowSeconds);
            });
    }
    return youtubeBrowserAnswer_->now(settingsStore_->youtubeBrowserPreference());
}

std::optional<YouTubeTabState> AppDelegate::bridgeTabState() const
{
    return bridge_ ? bridge_->lastState() : std::nullopt;
}

} // namespace larkspin
