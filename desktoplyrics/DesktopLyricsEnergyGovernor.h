#pragma once

#include "desktoplyrics/DesktopLyricsEnergyReading.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <vector>

namespace larkspin {

class BatteryPower;
class DesktopAnimations;
class LowPowerMode;
class PowerStatus;

// Keeps the machine's energy conditions for the desktop-lyrics stages and
// tells the controller when they change. While started it follows the power
// daemon, the power-saving mode and the desktop's animation setting; each of
// their announcements refreshes the reading. Where the power daemon cannot
// say, the power sources are read afresh every time the conditions are asked
// for, as they announce nothing.
class DesktopLyricsEnergyGovernor final : public DesktopLyricsEnergyReading {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    // The sources must outlive the governor; without `animations` motion
    // counts as wanted. Without `log`, lines go to the
    // application's log.
    DesktopLyricsEnergyGovernor(BatteryPower& battery, const PowerStatus& powerStatus, LowPowerMode& lowPowerMode,
                                DesktopAnimations* animations, Log log = {});
    ~DesktopLyricsEnergyGovernor() override;
    DesktopLyricsEnergyGovernor(const DesktopLyricsEnergyGovernor&) = delete;
    DesktopLyricsEnergyGovernor& operator=(const DesktopLyricsEnergyGovernor&) = delete;

    DesktopLyricsEnergyPolicy::Conditions conditions() const override;
    void start() override;
    void stop() override;

private:
    DesktopLyricsEnergyPolicy::Conditions read() const;
    void refresh();

    BatteryPower& battery_;
    const PowerStatus& powerStatus_;
    LowPowerMode& lowPowerMode_;
    DesktopAnimations* animations_; // none: the desktop keeps no such setting we can read
    Log log_;
    DesktopLyricsEnergyPolicy::Conditions conditions_;
    std::vector<QMetaObject::Connection> observers_;
    bool started_ = false;
};

} // namespace larkspin
