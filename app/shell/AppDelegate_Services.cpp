// The services the delegate starts and leaves running: the secret store, the
// browser bridge and the Chrome host registration.
#include "app/shell/AppDelegate.h"

#include "app/shell/SettingsWindowWiring.h"
#include "app/shell/YouTubeBridgeWiring.h"
#include "platform/linux/QtKeychainBackend.h"
#include "services/KeychainStore.h"

namespace larkspin {

void AppDelegate::installSecretStore()
{
    KeychainStore::setBackend(std::make_shared<QtKeychainBackend>());
}

void AppDelegate::startServices()
{
    youtubeBridge_->start(env_.bridgePort);
    // A first launch made the setup window, and its facts, before this.
    if (settingsWindows_) {
        settingsWindows_->attachBridge(youtubeBridge_->bridge());
    }
    youtubeBridge_->startChromeHost();
}

} // namespace larkspin
