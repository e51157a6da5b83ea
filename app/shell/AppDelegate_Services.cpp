// The services the delegate starts and leaves running: the secret store, the
// browser bridge and the Chrome host registration. Kept apart from the
// settings headers, whose browser-preference type shares its name with the
// bridge's.
#include "app/shell/AppDelegate.h"

#include "app/KeychainStore.h"
#include "bridge/ChromeExtensionSupport.h"
#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "platform/linux/QtKeychainBackend.h"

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
    bridge_ = std::make_shared<YouTubeSafariExtensionBridge>(*clock_, std::move(settings));
    bridge_->start();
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

std::optional<YouTubeTabState> AppDelegate::bridgeTabState() const
{
    return bridge_ ? bridge_->lastState() : std::nullopt;
}

} // namespace larkspin
