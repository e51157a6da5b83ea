/*
 * Puts the real browser bridge behind the YouTubeBridgeLink interface. Calls go down to the one
 * bridge held by reference, and three signals from below come back up as the link's own. The
 * adapter keeps no state beyond that reference, so an answer is the bridge's at the moment of the
 * call. A few methods do more than forward: they reduce a count, a status record or a pair of
 * conditions to the form the interface promises.
 */
#include "sources/youtube/YouTubeBridgeLink.h"

#include "bridge/YouTubeSafariExtensionBridge.h"

namespace larkspin {

namespace {

// Needs no Q_OBJECT of its own: it adds no signals, slots or properties and emits the signals its
// base declares.
class BridgeLink final : public YouTubeBridgeLink {
public:
    explicit BridgeLink(YouTubeSafariExtensionBridge& bridge) : bridge_(bridge)
    {
        // Signal is wired straight to signal, so an emission below is repeated here with its
        // arguments. Two of the three come from the published state object, the third from the
        // bridge itself.
        connect(&bridge_.published(), &YouTubeBridgeState::lastStateChanged, this,
                &YouTubeBridgeLink::lastStateChanged);
        connect(&bridge_, &YouTubeSafariExtensionBridge::tabReportAccepted, this,
                &YouTubeBridgeLink::tabReportAccepted);
        connect(&bridge_.published(), &YouTubeBridgeState::statusChanged, this, &YouTubeBridgeLink::statusChanged);
    }

    std::optional<YouTubeTabState> lastState() const override { return bridge_.lastState(); }
    std::optional<YouTubePlaybackState> playbackState() const override { return bridge_.playbackState(); }
    Status status() const override
    {
        const auto& status = bridge_.status();
        // Filled by position, so the order must match the interface's Status. The first two are
        // both bool: swapping them would still compile.
        return {status.connected, status.ready, status.lastError};
    }

    bool hasChromeConnection() const override { return bridge_.hasChromeConnection(); }
    // The bridge counts its Safari relays; one is enough for true.
    bool hasSafariConnection() const override { return bridge_.safariConnectionCount() > 0; }
    std::optional<QString> chromeBrowser() const override { return bridge_.chromeBrowserBundleID(); }

    void sendCommand(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params) override
    {
        bridge_.sendCommand(command, std::move(params));
    }
    QCoro::Task<std::optional<YouTubeCommandAck>> sendCommandAwaitAck(
        YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params,
        Clock::Duration timeout) override
    {
        return bridge_.sendCommandAwaitAck(command, std::move(params), timeout);
    }
    void requestState() override { bridge_.requestState(); }
    QCoro::Task<bool> ensureReady(Clock::Duration timeout) override { return bridge_.ensureReady(timeout); }
    QCoro::Task<bool> probeReady(Clock::Duration timeout) override { return bridge_.probeReady(timeout); }
    void reconnectExtensionIfNeeded() override { bridge_.reconnectExtensionIfNeeded(); }
    QCoro::Task<bool> hasAnyYouTubeTabOpen(qint64 cacheTTLms) override
    {
        return bridge_.hasAnyYouTubeTabOpen(cacheTTLms);
    }

    void wakeYouTubeTab(bool userInitiated) override { bridge_.wakeYouTubeTab(userInitiated); }
    void wakeYouTubeTabRestoringAutoplayCredit() override { bridge_.wakeYouTubeTabRestoringAutoplayCredit(); }
    void armCreditWake(const QString& reason) override { bridge_.armCreditWake(reason); }
    void noteIntendedVideoURL(const QString& url) override { bridge_.noteIntendedVideoURL(url); }
    std::optional<QString> freshIntendedVideoURL() const override { return bridge_.freshIntendedVideoURL(); }
    void preferBrowser(YouTubeBrowser browser) override { bridge_.preferBrowser(browser); }

    void clearTargetUUIDHint(const QString& reason) override { bridge_.clearTargetUUIDHint(reason); }
    void dumpRecentEvents(const QString& reason) override { bridge_.dumpRecentEvents(reason); }

    bool safariRecoveryStandsDown() const override { return bridge_.safariStandsDown(); }

    std::optional<YouTubeBrowser> lastStateSource() const override { return bridge_.lastStateSource(); }
    bool chromeCommandsActive() const override
    {
        // Both conditions are needed: with "chrome" as the active source but no Chromium extension
        // connected, the answer is false. The name is compared exactly, capitals included.
        return bridge_.activeCommandSource() == QLatin1String("chrome") && bridge_.hasChromeConnection();
    }
    std::optional<YouTubeBrowser> effectiveIntendedBrowser() const override
    {
        return bridge_.effectiveIntendedBrowser();
    }
    void showYouTubeTabForPerson() override { bridge_.showYouTubeTabForPerson(); }

private:
    YouTubeSafariExtensionBridge& bridge_;
};

} // namespace

std::unique_ptr<YouTubeBridgeLink> YouTubeBridgeLink::over(YouTubeSafariExtensionBridge& bridge)
{
    // The link gets no QObject parent, so the returned pointer is its sole owner.
    return std::make_unique<BridgeLink>(bridge);
}

} // namespace larkspin
