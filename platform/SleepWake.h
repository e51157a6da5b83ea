#pragma once

#include <QObject>

namespace larkspin {

// The system's sleep and wake announcements. An implementation that cannot
// hear them (no system bus, no session manager) simply never emits.
class SleepWake : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SleepWake() override = default;

signals:
    // The system is about to sleep.
    void willSleep();
    // The system has woken from sleep.
    void didWake();
};

} // namespace larkspin
