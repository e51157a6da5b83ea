#pragma once

#include "platform/AccessibilityAnnouncer.h"
#include "platform/HapticFeedback.h"

namespace larkspin {

// Qt 6.4 offers applications no way to ask a screen reader to speak a text:
// nothing is announced.
class StandinAccessibilityAnnouncer : public AccessibilityAnnouncer {
public:
    bool isScreenReaderRunning() const override { return false; }
    void announce(const QString&) override {}
};

// Linux desktops have no haptic trackpad feedback for applications.
class StandinHapticFeedback : public HapticFeedback {
public:
    void perform() override {}
};

} // namespace larkspin
