#pragma once

#include "platform/HapticFeedback.h"

#include <functional>

namespace larkspin {

// The one gate in front of every haptic: the user's switch is asked each
// time, so turning haptics off takes effect at once. Empty members play
// nothing.
struct Haptics {
    std::function<bool()> isEnabled;
    HapticFeedback* feedback = nullptr;

    void play(HapticPattern pattern) const
    {
        if (feedback && isEnabled && isEnabled()) {
            feedback->perform(pattern);
        }
    }
};

} // namespace larkspin
