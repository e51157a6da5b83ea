#pragma once

#include <QObject>

#include <optional>

namespace larkspin {

// Whether the machine runs on its battery, as the power daemon tells it and
// announces changes. An implementation without a daemon answers none and
// never emits; callers then read PowerStatus themselves.
class BatteryPower : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BatteryPower() override = default;

    virtual std::optional<bool> onBattery() const = 0;

signals:
    void onBatteryChanged(bool onBattery);
};

} // namespace larkspin
