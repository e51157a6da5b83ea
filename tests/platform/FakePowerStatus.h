/*
 * Hands back whatever the test last stored as power sources, starting with a list that is present
 * but empty, which is distinct from nullopt.
 */
#pragma once

#include "platform/PowerStatus.h"

namespace larkspin::test {

// Power sources set by the test.
class FakePowerStatus : public PowerStatus {
public:
    std::optional<QVariantList> sources = QVariantList{};

    std::optional<QVariantList> powerSources() const override { return sources; }

    void setOnBattery(bool battery)
    {
        // Replaces the whole list, so earlier sources do not linger.
        sources = QVariantList{QVariantMap{{QLatin1String(PowerState::powerSourceStateKey),
                                            QLatin1String(battery ? PowerState::batteryPowerValue
                                                                  : PowerState::acPowerValue)}}};
    }
};

} // namespace larkspin::test
