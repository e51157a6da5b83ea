/*
 * Exchanges state and commands with another program through a settings store, with notifications
 * as the signal that something changed. Incoming: a notification makes loadSharedStateFromDefaults
 * read the stored state, drop it if it is older than the current one, and pass it on to the bridge
 * state as Safari's. Outgoing: publishSharedCommand stores a command and then posts a
 * notification. Store and notification centre may each be null, and the methods then do without
 * them.
 */
#include "bridge/YouTubeSharedChannel.h"

#include "bridge/RelayConnection.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeBridgeState.h"
#include "platform/DistributedNotificationCenter.h"

#include <QJsonDocument>
#include <QSettings>

namespace larkspin {

using bridgedetail::nonEmptyTrimmed;

YouTubeSharedChannel::YouTubeSharedChannel(Clock& clock, YouTubeBridgeState& state, HasRelay hasRelay,
                                           QSettings* suite, DistributedNotificationCenter* notifications,
                                           Followed followed)
    : clock_(clock)
    , state_(state)
    , hasRelay_(std::move(hasRelay))
    , followed_(std::move(followed))
    , suite_(suite)
    , notifications_(notifications)
{
}

YouTubeSharedChannel::~YouTubeSharedChannel()
{
    // The observer would call into a bridge that is gone.
    if (notifications_ && sharedStateObserver_) {
        notifications_->removeObserver(*sharedStateObserver_);
    }
}

void YouTubeSharedChannel::startSharedStateObserverIfNeeded()
{
    if (sharedStateObserver_ || !notifications_) {
        return;
    }
    // The notification's own data is ignored; it only says that the store is worth reading. A
    // state already there is not loaded by registering, only at the next notification or direct
    // call.
    sharedStateObserver_ = notifications_->addObserver(
        YouTubeBridgeShared::stateNotificationName(),
        [this](const std::optional<QVariantMap>&) { loadSharedStateFromDefaults(QStringLiteral("notify")); });
}

std::optional<YouTubeTabState> YouTubeSharedChannel::sharedState() const
{
    if (!suite_) {
        return std::nullopt;
    }
    const QVariant data = suite_->value(QLatin1String(YouTubeBridgeShared::latestStateDataKey));
    if (!data.isValid()) {
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(data.toByteArray());
    // Missing, broken or non-object JSON ends as no state, so callers need not tell a bad entry
    // from an absent one.
    if (!doc.isObject()) {
        return std::nullopt;
    }
    auto state = YouTubeTabState::fromJson(doc.object());
    if (!state) {
        return std::nullopt;
    }
    // Another program wrote it: cut to the lengths a socket's state gets.
    return state->sanitized();
}

void YouTubeSharedChannel::loadSharedStateFromDefaults(const QString& reason)
{
    const auto next = sharedState();
    if (!next) {
        return;
    }
    const auto& current = state_.lastState();
    // Only a strictly older state is dropped. With the current one dated 5'000, a state dated
    // 4'999 is ignored and another dated 5'000 is published again.
    if (next->updatedAtMs < (current ? current->updatedAtMs : 0)) {
        return;
    }
    // Decides only whether a line is logged; an unchanged state is still published, since its
    // newer date matters.
    if (!current || current->uuid != next->uuid || current->url != next->url || current->playing != next->playing) {
        state_.log(QStringLiteral("state (shared/%1) uuid=%2 playing=%3 url=%4")
                        .arg(reason, next->uuid.value_or(QStringLiteral("-")), bridgedetail::flag(next->playing),
                             next->url));
    }
    state_.publishState(*next, YouTubeBrowser::safari);
    if (followed_) {
        followed_(*next);
    }
    const qint64 age = clock_.nowMs() - next->updatedAtMs;
    auto status = state_.status();
    status.extensionEnabled = true;
    // An old state does not cut off a live relay: at an age of 50 s connected is true only if
    // there is a relay. ready is raised by a recent state but not lowered by an old one.
    status.connected = age <= 45'000 || hasRelay_();
    if (age <= 45'000) {
        status.ready = true;
    }
    state_.setStatus(status);
    // A shared state counts as a sign of life like a pong. The maximum keeps an older state from
    // moving that time backwards.
    state_.noteAnsweredAt(std::max(state_.lastPongAtMs(), next->updatedAtMs));
}

std::optional<QString> YouTubeSharedChannel::sharedActiveUUID() const
{
    if (!suite_) {
        return std::nullopt;
    }
    const QVariant value = suite_->value(QLatin1String(YouTubeBridgeShared::activeUUIDKey));
    // A stored value of another type counts as none, where toString() could turn a number into a
    // false UUID.
    return value.typeId() == QMetaType::QString ? nonEmptyTrimmed(value.toString()) : std::nullopt;
}

std::optional<QString> YouTubeSharedChannel::sharedLatestStateUUID() const
{
    const auto state = sharedState();
    return state ? nonEmptyTrimmed(state->uuid) : std::nullopt;
}

void YouTubeSharedChannel::publishSharedCommand(const YouTubeSharedCommand& command, const QString& reason)
{
    if (!suite_) {
        return;
    }
    const auto json = command.toJson();
    if (!json) {
        return;
    }
    // There is one slot for a pending command, so a new one replaces whatever is stored there.
    suite_->setValue(QLatin1String(YouTubeBridgeShared::pendingCommandDataKey),
                     QJsonDocument(*json).toJson(QJsonDocument::Compact));
    if (command.targetUUID) {
        suite_->setValue(QLatin1String(YouTubeBridgeShared::activeUUIDKey), *command.targetUUID);
    } else {
        // Without this, the target of an earlier command would remain and seem to belong to this
        // one.
        suite_->remove(QLatin1String(YouTubeBridgeShared::activeUUIDKey));
    }
    // Written out before the notification is posted, so that a reader woken by it finds the new
    // command in the store and not the previous one.
    suite_->sync();
    if (notifications_) {
        notifications_->postNotification(YouTubeBridgeShared::commandNotificationName());
    }
    state_.log(QStringLiteral("shared command %1 reason=%2 target=%3")
                    .arg(youTubeBridgeCommandNameText(command.action), reason,
                         command.targetUUID.value_or(QStringLiteral("-"))));
}

} // namespace larkspin
