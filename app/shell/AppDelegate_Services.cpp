// The services the delegate starts and leaves running: the secret store, the
// browser bridge and the Chrome host registration. Kept apart from the
// settings headers, whose browser-preference type shares its name with the
// bridge's.
#include "app/shell/AppDelegate.h"

#include "app/KeychainStore.h"
#include "bridge/ChromeExtensionSupport.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "platform/linux/QtKeychainBackend.h"

namespace larkspin {

void AppDelegate::startServices()
{
    KeychainStore::setBackend(std::make_shared<QtKeychainBackend>());
    bridge_ = std::make_shared<YouTubeSafariExtensionBridge>(*clock_, YouTubeSafariExtensionBridge::Settings{});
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

std::optional<YouTubeTabState> AppDelegate::bridgeTabState() const
{
    return bridge_ ? bridge_->lastState() : std::nullopt;
}

} // namespace larkspin
