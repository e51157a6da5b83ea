#pragma once

#include "platform/AccessibilityAnnouncer.h"
#include "platform/HapticFeedback.h"

#include <functional>

namespace larkspin {

// Qt 6.4 has no way to ask a screen reader for an announcement: the text
// goes to the log when a log is given, so what would have been said is kept.
class StandinAccessibilityAnnouncer : public AccessibilityAnnouncer {
public:
    explicit StandinAccessibilityAnnouncer(std::function<void(const QString&)> log = {}) : log_(std::move(log)) {}
    bool isScreenReaderRunning() const override { return false; }
    void announce(const QString& text) override
    {
        if (log_)
            log_(text);
    }

private:
    std::function<void(const QString&)> log_;
};

// Linux desktops have no haptic trackpad feedback for applications.
class StandinHapticFeedback : public HapticFeedback {
public:
    void perform(HapticPattern) override {}
};

} // namespace larkspin
