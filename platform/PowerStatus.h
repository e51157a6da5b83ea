#pragma once

#include "core/PowerState.h"

#include <QVariantList>

#include <optional>

namespace larkspin {

// The system's power sources. Each description is a QVariantMap holding at
// least PowerState::powerSourceStateKey ("Battery Power" or "AC Power").
class PowerStatus {
public:
    virtual ~PowerStatus() = default;

    // Absent when the system offers no power-source information at all.
    virtual std::optional<QVariantList> powerSources() const = 0;

    bool isOnBattery() const { return PowerState::isOnBattery(powerSources()); }
};

} // namespace larkspin
