#pragma once

namespace larkspin {

// What the user may do with a queue. An operation whose flag is off is refused
// before the source is asked.
struct QueueCapabilities {
    bool canJump = false;
    bool canRemove = false;
    bool canReorder = false;
    bool canClear = false;
    bool canEnqueue = false;

    bool operator==(const QueueCapabilities&) const = default;
};

} // namespace larkspin
