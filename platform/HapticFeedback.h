#pragma once

namespace larkspin {

// The three feedback patterns a trackpad can tap under the finger.
enum class HapticPattern {
    generic,
    // Lining up with something: a tile under the pointer, a level's end.
    alignment,
    // A step in state: a fan opening, a swipe arming.
    levelChange,
};

// The trackpad's tap under the finger.
class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;
    // Plays the pattern now.
    virtual void perform(HapticPattern pattern) = 0;
};

} // namespace larkspin
