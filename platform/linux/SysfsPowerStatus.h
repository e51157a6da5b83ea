#pragma once

#include "platform/PowerStatus.h"

#include <QString>

namespace larkspin {

// Power sources from the kernel's power-supply class folder. A system battery
// that is discharging reads as "Battery Power", any other system battery as
// "AC Power"; a mains or USB supply that is online reads as "AC Power".
// Batteries of attached devices (mice, headsets) are not power sources of the
// machine and are left out.
class SysfsPowerStatus : public PowerStatus {
public:
    explicit SysfsPowerStatus(QString root = QStringLiteral("/sys/class/power_supply"));

    std::optional<QVariantList> powerSources() const override;

private:
    QString root_;
};

} // namespace larkspin
