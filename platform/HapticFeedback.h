#pragma once

namespace larkspin {

// The trackpad's tap under the finger.
class HapticFeedback {
public:
    virtual ~HapticFeedback() = default;
    // The generic pattern, now.
    virtual void perform() = 0;
};

} // namespace larkspin
