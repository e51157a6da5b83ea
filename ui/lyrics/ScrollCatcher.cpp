/*
 * Passes each wheel event through the stateless policy and keeps the running sum from one event to
 * the next.
 */
#include "ui/lyrics/ScrollCatcher.h"

#include "ui/lyrics/ScrollCatcherPolicy.h"

namespace larkspin {

void ScrollCatcher::wheel(double pixelDeltaY, double angleDeltaY, bool gestureEnded)
{
    const ScrollCatcherPolicy::Step step = ScrollCatcherPolicy::scroll(
        accumulated_, ScrollCatcherPolicy::wheelPoints(pixelDeltaY, angleDeltaY), gestureEnded);
    if (step.accumulated != accumulated_) {
        accumulated_ = step.accumulated;
        emit accumulatedChanged();
    }
    // Sent after the sum is stored, so a handler reads the new accumulated value.
    if (step.fires) {
        emit scrolled();
    }
}

} // namespace larkspin
