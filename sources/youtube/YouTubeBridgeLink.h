#pragma once

#include "bridge/YouTubeBrowser.h"
#include "bridge/YouTubePlaybackState.h"
#include "bridge/wire/YouTubeBridgeCommand.h"
#include "bridge/wire/YouTubeCommandAck.h"
#include "bridge/wire/YouTubeTabState.h"
#include "core/async/Clock.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace larkspin {

class YouTubeSafariExtensionBridge;

// What the YouTube controller and the coordinator's YouTube driver use of
// the browser bridge. The app hands them the bridge itself
// (YouTubeBridgeLink::over); tests hand them a fake tab.
class YouTubeBridgeLink : public QObject {
    Q_OBJECT
public:
    struct Status {
        bool connected = false;
        bool ready = false;
        std::optional<QString> lastError;
    };

    using QObject::QObject;
    ~YouTubeBridgeLink() override = default;

    // The real bridge behind this interface; it must outlive the link.
    static std::unique_ptr<YouTubeBridgeLink> over(YouTubeSafariExtensionBridge& bridge);

    virtual std::optional<YouTubeTabState> lastState() const = 0;
    virtual std::optional<YouTubePlaybackState> playbackState() const = 0;
    virtual Status status() const = 0;
    // A Chromium extension holds the bridge's Chrome slot / a Safari relay
    // is connected.
    virtual bool hasChromeConnection() const = 0;
    virtual bool hasSafariConnection() const = 0;
    // The connected Chromium browser's identifier, when one is connected.
    virtual std::optional<QString> chromeBrowser() const = 0;

    virtual void sendCommand(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params) = 0;
    // None after `timeout`, or when the relay goes.
    virtual QCoro::Task<std::optional<YouTubeCommandAck>> sendCommandAwaitAck(
        YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params,
        Clock::Duration timeout) = 0;
    virtual void requestState() = 0;
    virtual QCoro::Task<bool> ensureReady(Clock::Duration timeout) = 0;
    // Whether a relay answers a ping within `timeout`; no reconnect.
    virtual QCoro::Task<bool> probeReady(Clock::Duration timeout) = 0;
    virtual void reconnectExtensionIfNeeded() = 0;
    virtual QCoro::Task<bool> hasAnyYouTubeTabOpen(qint64 cacheTTLms) = 0;

    virtual void wakeYouTubeTab(bool userInitiated) = 0;
    virtual void wakeYouTubeTabRestoringAutoplayCredit() = 0;
    virtual void armCreditWake(const QString& reason) = 0;
    virtual void noteIntendedVideoURL(const QString& url) = 0;
    // The video asked for in the last 10 minutes; none after that.
    virtual std::optional<QString> freshIntendedVideoURL() const = 0;
    virtual void preferBrowser(YouTubeBrowser browser) = 0;

    virtual void clearTargetUUIDHint(const QString& reason) = 0;
    virtual void dumpRecentEvents(const QString& reason) = 0;

    // Whether the system's remote command for Safari must stand down
    // (Chromium is the YouTube browser, chosen or in use).
    virtual bool safariRecoveryStandsDown() const = 0;

    // The browser whose tab sent the last state, when known.
    virtual std::optional<YouTubeBrowser> lastStateSource() const = 0;
    // Commands go to a connected Chromium extension.
    virtual bool chromeCommandsActive() const = 0;
    // The browser the user's intent points at, when known.
    virtual std::optional<YouTubeBrowser> effectiveIntendedBrowser() const = 0;
    // Brings the YouTube tab forward for the person at the screen.
    virtual void showYouTubeTabForPerson() = 0;

signals:
    void lastStateChanged();
    // A tab report the bridge follows, once and in order, numbered by the
    // order of acceptance (stale reports never come).
    void tabReportAccepted(const YouTubeTabState& report, quint64 sequence);
    // The relay came or went, or its readiness changed.
    void statusChanged();
};

} // namespace larkspin
