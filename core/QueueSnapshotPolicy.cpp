/*
 * Builds host-reflected snapshots: the provider's list when it belongs to the source asked for,
 * otherwise an empty placeholder with the caller's limitation.
 */
#include "core/QueueSnapshotPolicy.h"

#include "core/HostQueueProvider.h"

namespace larkspin::QueueSnapshotPolicy {

QueueSnapshot placeholder(PlaybackSource source, QueueLimitation limitation)
{
    return QueueSnapshot(source, QueueTier::hostReflected, {}, std::nullopt, limitation,
                         QueueCapabilities{}, std::nullopt);
}

QueueSnapshot reflectedSnapshot(PlaybackSource source, QueueLimitation fallback,
                                HostQueueProvider* provider)
{
    std::optional<QueueSnapshot> host;
    if (provider) {
        host = provider->hostSnapshot();
    }
    // The provider may be reporting another source, whose list must not appear under this one.
    if (!host || host->source() != source) {
        return placeholder(source, fallback);
    }
    QueueCapabilities capabilities;
    if (host->items().isEmpty()) {
        return QueueSnapshot(source, QueueTier::hostReflected, {}, std::nullopt,
                             host->limitation(), capabilities, host->title());
    }
    // canJump is the one capability set here, and only with entries to jump to; the host's own
    // capabilities are not copied.
    capabilities.canJump = true;
    return QueueSnapshot(source, QueueTier::hostReflected, host->items(), host->currentIndex(),
                         host->limitation(), capabilities, host->title());
}

} // namespace larkspin::QueueSnapshotPolicy
