/*
 * Builds the queue snapshots for lists the program owns and for queues it merely reflects from a
 * host. The reflected kind starts from the provider's answer and falls back to the placeholder;
 * QueueStore uses nothingQueued when the active source has no queue object. No state is kept, so
 * each call describes the moment it is made.
 */
#include "library/QueueSnapshotPolicy.h"

#include "core/HostQueueProvider.h"
#include "sources/profile/SourceProfile.h"

namespace larkspin::QueueSnapshotPolicy {

QueueSnapshot placeholder(PlaybackSource source, QueueLimitation limitation)
{
    return QueueSnapshot(source, QueueTier::hostReflected, {}, std::nullopt, limitation,
                         QueueCapabilities{}, std::nullopt);
}

QueueSnapshot nothingQueued(PlaybackSource source)
{
    return placeholder(source, profileOf(source).emptyQueue);
}

QueueSnapshot owned(PlaybackSource source, const QList<Track>& tracks, std::optional<qint64> currentIndex,
                    QueueLimitation limitation, QueueCapabilities capabilities, std::optional<QString> title)
{
    QList<QueueItem> items;
    items.reserve(tracks.size());
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        // The row number goes into the item, so the items must be built in list order.
        items.append(QueueItem(tracks[i], source, i));
    }
    return QueueSnapshot(source, QueueTier::owned, std::move(items), currentIndex, limitation, capabilities,
                         std::move(title));
}

QueueSnapshot reflectedSnapshot(PlaybackSource source, QueueLimitation fallback,
                                HostQueueProvider* provider)
{
    std::optional<QueueSnapshot> host;
    if (provider) {
        host = provider->hostSnapshot();
    }
    // An answer about another source must not appear under this one, so it is treated like no
    // answer.
    if (!host || host->source() != source) {
        return placeholder(source, fallback);
    }
    QueueCapabilities capabilities;
    // With no entries there is nothing to jump to: the capabilities stay at their defaults and the
    // host's current index is not passed on, while its limitation and title still are.
    if (host->items().isEmpty()) {
        return QueueSnapshot(source, QueueTier::hostReflected, {}, std::nullopt,
                             host->limitation(), capabilities, host->title());
    }
    capabilities.canJump = true;
    return QueueSnapshot(source, QueueTier::hostReflected, host->items(), host->currentIndex(),
                         host->limitation(), capabilities, host->title());
}

} // namespace larkspin::QueueSnapshotPolicy
