#pragma once

#include "platform/SleepWake.h"

#include <QDBusConnection>

namespace larkspin {

// logind's PrepareForSleep(bool) signal on the system bus: true before the
// system sleeps, false once it has woken. Without a connected bus nothing is
// ever announced.
class LogindSleepWake final : public SleepWake {
    Q_OBJECT
public:
    static constexpr char service[] = "org.freedesktop.login1";
    static constexpr char path[] = "/org/freedesktop/login1";
    static constexpr char interface[] = "org.freedesktop.login1.Manager";

    // Listens on the system bus.
    explicit LogindSleepWake(QObject* parent = nullptr);
    // Listens on the given bus (tests pass a private one).
    explicit LogindSleepWake(const QDBusConnection& bus, QObject* parent = nullptr);

    // False when the bus was not connected.
    bool isListening() const { return listening_; }

private:
    bool listening_ = false;
};

} // namespace larkspin
