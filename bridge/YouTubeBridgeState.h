#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "bridge/YouTubeBrowser.h"
#include "bridge/YouTubePlaybackState.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

struct YouTubeBridgeStatus {
    bool extensionEnabled = false;
    bool connected = false;
    bool ready = false;
    std::optional<QString> lastError;
    bool operator==(const YouTubeBridgeStatus&) const = default;
};

// What the browser bridge publishes: its status, the tab state it follows
// (with its browser and the simple playback reading), the last command
// acknowledgement, the Chromium browser on the link, when the extension last
// answered, and the bridge's log lines with the short log of recent events.
// The bridge's parts write it; the bridge hands it out. Main thread.
class YouTubeBridgeState : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& line)>;
    static constexpr int kRecentEventLogLimit = 30;

    // `log` none: the app's log, category "youtube".
    YouTubeBridgeState(Clock& clock, Log log);

    const YouTubeBridgeStatus& status() const { return status_; }
    void setStatus(const YouTubeBridgeStatus& status);
    // The status as it is, with another last error.
    void setLastError(const std::optional<QString>& error);

    const std::optional<YouTubeTabState>& lastState() const { return lastState_; }
    std::optional<YouTubeBrowser> lastStateSource() const { return lastStateSource_; }
    const std::optional<YouTubePlaybackState>& playbackState() const { return playbackState_; }
    void publishState(const YouTubeTabState& state, YouTubeBrowser from);
    // The followed tab is gone: no state, no playback reading.
    void clearState();
    // The last tab state, from any browser, is 0 to maxAgeMs old.
    bool hasFreshState(qint64 maxAgeMs) const;

    const std::optional<YouTubeCommandAck>& lastCommandAck() const { return lastCommandAck_; }
    void publishCommandAck(const YouTubeCommandAck& ack);

    const std::optional<QString>& chromeBrowserBundleID() const { return chromeBrowserBundleID_; }
    void setChromeBrowserBundleID(const std::optional<QString>& id);
    // The Chromium link came or went, or its first tab reported.
    void announceChromeLinkChange() { emit chromeLinkChanged(); }

    qint64 lastPongAtMs() const { return lastPongAtMs_; }
    void noteAnsweredAt(qint64 atMs) { lastPongAtMs_ = atMs; }

    void log(const QString& line) const;
    void appendRecentEvent(const QString& event);
    const QStringList& recentEvents() const { return recentEventLog_; }

signals:
    void statusChanged();
    void lastStateChanged();
    void lastCommandAckChanged();
    void playbackStateChanged();
    void chromeBrowserBundleIDChanged();
    void chromeLinkChanged();

private:
    Clock& clock_;
    Log log_;
    YouTubeBridgeStatus status_;
    std::optional<YouTubeTabState> lastState_;
    std::optional<YouTubeBrowser> lastStateSource_;
    std::optional<YouTubePlaybackState> playbackState_;
    std::optional<YouTubeCommandAck> lastCommandAck_;
    std::optional<QString> chromeBrowserBundleID_;
    qint64 lastPongAtMs_ = 0;
    QStringList recentEventLog_;
};

} // namespace larkspin
