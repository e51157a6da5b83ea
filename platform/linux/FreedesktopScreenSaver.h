#pragma once

#include "platform/ScreenSaverState.h"

#include <QDBusConnection>

#include <array>

namespace larkspin {

// The desktop's screen saver on the session bus ("org.freedesktop.ScreenSaver"):
// GetActive at start and whenever the name gets an owner, then its
// ActiveChanged(bool) signal. Desktops serve it at one of two paths, so both
// are asked (in order) and listened to. Not active without the service, when
// it answers something other than a Boolean, and once it leaves the bus.
class FreedesktopScreenSaver final : public ScreenSaverState {
    Q_OBJECT
public:
    static constexpr char service[] = "org.freedesktop.ScreenSaver";
    static constexpr char interface[] = "org.freedesktop.ScreenSaver";
    static constexpr std::array<const char*, 2> paths{"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

    // The app passes the session bus, tests a private one.
    explicit FreedesktopScreenSaver(const QDBusConnection& bus, QObject* parent = nullptr);

    bool isActive() const override { return active_; }

private slots:
    void apply(bool active);

private:
    void read(std::size_t pathIndex = 0);

    QDBusConnection bus_;
    bool active_ = false;
    // Answers overtaken by a departure or a newer read are dropped.
    quint64 generation_ = 0;
};

} // namespace larkspin
