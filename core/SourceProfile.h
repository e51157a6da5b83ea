#pragma once

#include "core/PlaybackSource.h"
#include "core/QueueLimitation.h"

#include <QLatin1String>

namespace larkspin {

// What the rules above the drivers need to know of a source that does not
// change while the app runs: one row per source, so a rule asks the row
// instead of listing the sources, and a new source is one more row.
// Behaviour that depends on a source's state belongs to its driver or its
// queue seam, not here.
struct SourceProfile {
    PlaybackSource source;
    // Plays inside the app (the in-app player) rather than driving another
    // program or a browser tab.
    bool playsInApp = false;
    // Why Up Next shows nothing while the source has no queue of its own.
    QueueLimitation emptyQueue = QueueLimitation::noQueue;
};

const SourceProfile& profileOf(PlaybackSource source);

} // namespace larkspin
