/*
 * Keeps the bridge's published values and tells listeners through Qt signals when they are
 * written. Status and browser id are compared first and stay silent when equal, while tab states
 * and acknowledgements are announced on every write. Signals go out after the fields are stored,
 * so a directly connected slot reads the new values.
 */
#include "bridge/YouTubeBridgeState.h"

#include "bridge/YouTubeBridgePolicy.h"
#include "logging/LogService.h"

namespace larkspin {

YouTubeBridgeState::YouTubeBridgeState(Clock& clock, Log log) : clock_(clock), log_(std::move(log)) {}

void YouTubeBridgeState::setStatus(const YouTubeBridgeStatus& status)
{
    if (status == status_) {
        return;
    }
    status_ = status;
    emit statusChanged();
}

void YouTubeBridgeState::setLastError(const std::optional<QString>& error)
{
    // Going through setStatus means repeating the same error emits nothing.
    setStatus(YouTubeBridgeStatus{status_.extensionEnabled, status_.connected, status_.ready, error});
}

void YouTubeBridgeState::publishState(const YouTubeTabState& state, YouTubeBrowser from)
{
    lastState_ = state;
    lastStateSource_ = from;
    // The reading is computed before either signal, so a slot on lastStateChanged never sees a new
    // state beside an old reading.
    playbackState_ = YouTubeBridgePolicy::mapPlaybackState(state);
    emit lastStateChanged();
    emit playbackStateChanged();
}

void YouTubeBridgeState::clearState()
{
    // lastStateSource_ is kept, so it still names the browser of the last published state.
    lastState_.reset();
    playbackState_.reset();
    emit lastStateChanged();
    emit playbackStateChanged();
}

bool YouTubeBridgeState::hasFreshState(qint64 maxAgeMs) const
{
    if (!lastState_) {
        return false;
    }
    const qint64 age = clock_.nowMs() - lastState_->updatedAtMs;
    // A negative age means the clock went back or the stamp lies ahead; such a state is not fresh.
    return age >= 0 && age <= maxAgeMs;
}

void YouTubeBridgeState::publishCommandAck(const YouTubeCommandAck& ack)
{
    lastCommandAck_ = ack;
    emit lastCommandAckChanged();
}

void YouTubeBridgeState::setChromeBrowserBundleID(const std::optional<QString>& id)
{
    if (id == chromeBrowserBundleID_) {
        return;
    }
    chromeBrowserBundleID_ = id;
    emit chromeBrowserBundleIDChanged();
}

void YouTubeBridgeState::log(const QString& line) const
{
    if (log_) {
        log_(line);
        return;
    }
    LogService::shared().log(line, QStringLiteral("youtube"));
}

void YouTubeBridgeState::appendRecentEvent(const QString& event)
{
    recentEventLog_.append(QStringLiteral("[%1] %2").arg(clock_.nowMs()).arg(event));
    while (recentEventLog_.size() > kRecentEventLogLimit) {
        recentEventLog_.removeFirst();
    }
}

} // namespace larkspin
