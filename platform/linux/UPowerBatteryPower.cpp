/*
 * Turns the followed D-Bus property into an optional Boolean and signals its changes.
 */
#include "platform/linux/UPowerBatteryPower.h"

#include "platform/linux/DBusPropertyFollower.h"

namespace larkspin {

UPowerBatteryPower::UPowerBatteryPower(const QDBusConnection& bus, QObject* parent)
    : BatteryPower(parent),
      properties_(new DBusPropertyFollower(bus, QString::fromLatin1(service), QString::fromLatin1(path),
                                           QString::fromLatin1(interface), this))
{
    connect(properties_, &DBusPropertyFollower::valuesChanged, this, &UPowerBatteryPower::update);
}

void UPowerBatteryPower::update()
{
    const auto& values = properties_->values();
    const QVariant value = values ? values->value(QString::fromLatin1(property)) : QVariant();
    const std::optional<bool> now = value.userType() == QMetaType::Bool ? std::optional(value.toBool()) : std::nullopt;
    // An unknown value differs from both Booleans, so true, none, true announces true twice, while
    // the step to none is silent.
    const bool announce = now && now != onBattery_;
    // Stored before the signal, so a slot that calls onBattery() sees the new value.
    onBattery_ = now;
    if (announce) {
        emit onBatteryChanged(*now);
    }
}

} // namespace larkspin
