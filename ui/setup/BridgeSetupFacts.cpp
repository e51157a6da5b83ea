/*
 * Copies the bridge's live state into plain values for the setup model and forwards the model's
 * requests to the bridge. The bridge is held weakly and may arrive late through attach or be
 * destroyed, so it is checked before use. The browser lookups do not need it and are cached
 * against the clock.
 */
#include "ui/setup/BridgeSetupFacts.h"

#include "bridge/YouTubeBrowserRouter.h"
#include "bridge/YouTubeSafariExtensionBridge.h"

namespace larkspin {

BridgeSetupFacts::BridgeSetupFacts(YouTubeSafariExtensionBridge* bridge, QSettings& defaults, Clock& clock,
                                   QObject* parent)
    : SetupBridge(parent), defaults_(defaults), clock_(clock)
{
    attach(bridge);
}

void BridgeSetupFacts::attach(YouTubeSafariExtensionBridge* bridge)
{
    // Null is ignored, so it does not clear a bridge already attached, and the same bridge is not
    // connected twice.
    if (!bridge || bridge == bridge_) {
        return;
    }
    if (bridge_) {
        disconnect(bridge_, nullptr, this, nullptr);
    }
    bridge_ = bridge;
    connect(&bridge_->published(), &YouTubeBridgeState::chromeLinkChanged, this, &SetupBridge::chromeLinkChanged);
    // The new bridge may have linked before the connection existed, so listeners are told to read
    // again at once.
    emit chromeLinkChanged();
}

SetupBridge::Facts BridgeSetupFacts::facts() const
{
    Facts f;
    // Filled in before the bridge check, as it needs only the defaults and the time, here turned
    // from milliseconds into seconds.
    f.chromeExtensionSeenRecently =
        YouTubeBrowserRouter::chromeExtensionSeen(defaults_, static_cast<double>(clock_.nowMs()) / 1000.0);
    if (!bridge_) {
        return f;
    }
    const auto& status = bridge_->status();
    f.status = {status.extensionEnabled, status.connected, status.ready, status.lastError};
    f.listenerTrouble = bridge_->listenerTrouble();
    f.hasSafariConnection = bridge_->safariConnectionCount() > 0;
    f.hasChromeConnection = bridge_->hasChromeConnection();
    if (const auto& state = bridge_->lastState()) {
        f.lastStateUpdatedAtMs = state->updatedAtMs;
    }
    f.lastStateFromChrome = bridge_->lastStateSource() == YouTubeBrowser::chrome;
    f.safariTabReporting = bridge_->safariTabReporting();
    f.chromeTabReporting = bridge_->chromeTabReporting();
    f.isChromeActive = bridge_->isChromeActive();
    const auto d = bridge_->diagnostics();
    f.diagnostics = {d.extensionVersion, d.lastTabURL, d.lastVideoID, d.lastUpdateAtMs};
    return f;
}

SetupBridge::Browsers BridgeSetupFacts::browsers()
{
    const std::int64_t now = clock_.nowMs();
    // The empty check matters because the read time starts at 0. Facts read at 10,000 ms are
    // served up to 39,999 and read again at 40,000.
    if (!browsers_ || now - browsersReadAtMs_ >= browsersKeptFor.count()) {
        browsers_ = Browsers{YouTubeBrowserRouter::installedChromium(),
                             YouTubeBrowserRouter::systemDefaultBrowserBundleID()};
        browsersReadAtMs_ = now;
    }
    return *browsers_;
}

std::optional<QString> BridgeSetupFacts::extensionBrowser() const
{
    return YouTubeBrowserRouter::extensionBrowserBundleID(bridge_ ? bridge_->chromeBrowserBundleID() : std::nullopt,
                                                          defaults_);
}

SafariRoads BridgeSetupFacts::safariRoads(YouTubeSafariExtensionBridge* bridge)
{
    if (!bridge || !bridge->safariOnSystem()) {
        return {};
    }
    // The returned functions can outlive the bridge; the weak pointer turns a late call into
    // nothing. They stay tied to this bridge, not to one attached later.
    const QPointer<YouTubeSafariExtensionBridge> safe(bridge);
    return SafariRoads{
        [safe] {
            if (safe) {
                safe->openSafariExtensionPreferences();
            }
        },
        [safe](const QUrl& url) {
            if (safe) {
                safe->openInSafari(url);
            }
        },
    };
}

QCoro::Task<> BridgeSetupFacts::refreshExtensionEnabledState()
{
    if (bridge_) {
        co_await bridge_->refreshExtensionEnabledState();
    }
}

QCoro::Task<bool> BridgeSetupFacts::probeReady(Clock::Duration timeout)
{
    // Answers at once instead of waiting out the timeout.
    if (!bridge_) {
        co_return false;
    }
    co_return co_await bridge_->probeReady(timeout);
}

QCoro::Task<bool> BridgeSetupFacts::hasAnyYouTubeTabOpen(std::int64_t cacheTTLms)
{
    if (!bridge_) {
        co_return false;
    }
    co_return co_await bridge_->hasAnyYouTubeTabOpen(cacheTTLms);
}

} // namespace larkspin
