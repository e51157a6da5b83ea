#pragma once

#include "core/PlaybackSource.h"
#include "core/QueueLimitation.h"
#include "core/QueueSnapshot.h"
#include "core/Track.h"

#include <QList>

namespace larkspin {

class HostQueueProvider;

// Rules for the snapshots that stand in for a queue this program does not own.
namespace QueueSnapshotPolicy {

// Empty, host-reflected, no current entry, no title, every capability off.
QueueSnapshot placeholder(PlaybackSource source, QueueLimitation limitation);

// The placeholder of a source with nothing queued, with its profile's reason.
QueueSnapshot nothingQueued(PlaybackSource source);

// A list the program owns: one item per track, in order.
QueueSnapshot owned(PlaybackSource source, const QList<Track>& tracks, std::optional<qint64> currentIndex,
                    QueueLimitation limitation, QueueCapabilities capabilities, std::optional<QString> title);

// The host-reflected snapshot of a source. A provider's answer is used only
// when it is present and describes that same source: its limitation and title
// are taken, and when it has entries also its items and current entry, with
// jumping allowed. Anything else gives the placeholder with the fallback
// limitation. Removing, reordering, clearing and enqueueing stay off always.
QueueSnapshot reflectedSnapshot(PlaybackSource source, QueueLimitation fallback,
                                HostQueueProvider* provider);

} // namespace QueueSnapshotPolicy

} // namespace larkspin
