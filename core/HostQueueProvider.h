#pragma once

#include "core/QueueSnapshot.h"

#include <optional>

namespace larkspin {

// A host application that can report the queue it plays from. The Up Next
// facade keeps one per source and asks it only when it has no queue of its own.
class HostQueueProvider {
public:
    virtual ~HostQueueProvider() = default;

    // The host's queue now, or none when it cannot tell.
    virtual std::optional<QueueSnapshot> hostSnapshot() = 0;

protected:
    HostQueueProvider() = default;
    HostQueueProvider(const HostQueueProvider&) = default;
    HostQueueProvider& operator=(const HostQueueProvider&) = default;
};

} // namespace larkspin
