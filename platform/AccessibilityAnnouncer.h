#pragma once

#include <QString>

namespace larkspin {

// Spoken confirmations for screen-reader users.
class AccessibilityAnnouncer {
public:
    virtual ~AccessibilityAnnouncer() = default;
    // Announcements are made only while a screen reader runs.
    virtual bool isScreenReaderRunning() const = 0;
    // A high-priority announcement of `text`.
    virtual void announce(const QString& text) = 0;
};

} // namespace larkspin
