#pragma once

#include "platform/BatteryPower.h"

#include <QDBusConnection>

namespace larkspin {

class DBusPropertyFollower;

// UPower's "OnBattery" on the system bus, read at start and followed as the
// daemon announces it. None while the daemon is absent or has not answered,
// and when it answers something other than a Boolean; a change is announced
// only when it brings a Boolean that differs from what was known.
class UPowerBatteryPower final : public BatteryPower {
    Q_OBJECT
public:
    static constexpr char service[] = "org.freedesktop.UPower";
    static constexpr char path[] = "/org/freedesktop/UPower";
    static constexpr char interface[] = "org.freedesktop.UPower";
    static constexpr char property[] = "OnBattery";

    // The app passes the system bus, tests a private one.
    explicit UPowerBatteryPower(const QDBusConnection& bus, QObject* parent = nullptr);

    std::optional<bool> onBattery() const override { return onBattery_; }

private:
    void update();

    DBusPropertyFollower* properties_ = nullptr;
    std::optional<bool> onBattery_;
};

} // namespace larkspin
