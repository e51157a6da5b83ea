/*
 * Gathers the power and motion settings into one set of conditions and reports when it changes.
 * start() connects the sources to refresh(), which reads everything again, compares it with the
 * stored set, and on a difference stores, logs and calls onChange. conditions() can be asked at
 * any time, started or not.
 */
#include "desktoplyrics/DesktopLyricsEnergyGovernor.h"

#include "logging/LogService.h"
#include "platform/BatteryPower.h"
#include "platform/DesktopAnimations.h"
#include "platform/LowPowerMode.h"
#include "platform/PowerStatus.h"

namespace larkspin {

namespace {

QString word(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

DesktopLyricsEnergyGovernor::DesktopLyricsEnergyGovernor(BatteryPower& battery, const PowerStatus& powerStatus,
                                                         LowPowerMode& lowPowerMode, DesktopAnimations* animations,
                                                         Log log)
    : battery_(battery), powerStatus_(powerStatus), lowPowerMode_(lowPowerMode), animations_(animations),
      log_(std::move(log))
{
    // Sets the baseline without a report, so onChange is not called during construction.
    conditions_ = read();
}

// The observers capture this and have no context object, so they must be disconnected before the
// object goes.
DesktopLyricsEnergyGovernor::~DesktopLyricsEnergyGovernor() { stop(); }

// The fallback power status has no observer in start(), so while the battery source gives no
// answer it is asked anew on each call instead of trusting the stored value.
DesktopLyricsEnergyPolicy::Conditions DesktopLyricsEnergyGovernor::conditions() const
{
    DesktopLyricsEnergyPolicy::Conditions current = conditions_;
    if (!battery_.onBattery()) {
        current.onBattery = powerStatus_.isOnBattery();
    }
    return current;
}

DesktopLyricsEnergyPolicy::Conditions DesktopLyricsEnergyGovernor::read() const
{
    // An answer from the battery source wins, even when it is false; the fallback is asked only
    // when there is none.
    const std::optional<bool> daemon = battery_.onBattery();
    return {
        .onBattery = daemon ? *daemon : powerStatus_.isOnBattery(),
        .lowPowerMode = lowPowerMode_.isOn(),
        .reduceMotion = animations_ && animations_->reduceMotion(),
        // A desktop app on this system is told no thermal state: the kernel's
        // own throttling is not offered as a level, so heat never stills.
        .thermal = DesktopLyricsEnergyPolicy::Thermal::nominal,
    };
}

void DesktopLyricsEnergyGovernor::start()
{
    if (started_) {
        return;
    }
    started_ = true;
    const auto refresh = [this] { this->refresh(); };
    observers_.push_back(QObject::connect(&battery_, &BatteryPower::onBatteryChanged, refresh));
    observers_.push_back(QObject::connect(&lowPowerMode_, &LowPowerMode::changed, refresh));
    if (animations_) {
        observers_.push_back(QObject::connect(animations_, &DesktopAnimations::reduceMotionChanged, refresh));
    }
    // Catches whatever changed between construction and the connections above.
    this->refresh();
}

void DesktopLyricsEnergyGovernor::stop()
{
    if (!started_) {
        return;
    }
    started_ = false;
    for (const QMetaObject::Connection& observer : observers_) {
        QObject::disconnect(observer);
    }
    observers_.clear();
}

void DesktopLyricsEnergyGovernor::refresh()
{
    const DesktopLyricsEnergyPolicy::Conditions now = read();
    if (now == conditions_) {
        return;
    }
    // Stored before onChange, so a handler that asks for conditions() sees the new values.
    conditions_ = now;
    const QString line = QStringLiteral("desktop: energy battery=%1 lowPower=%2 reduceMotion=%3 thermal=%4")
                             .arg(word(now.onBattery), word(now.lowPowerMode), word(now.reduceMotion),
                                  DesktopLyricsEnergyPolicy::toString(now.thermal));
    if (log_) {
        log_(line, QStringLiteral("desktop"));
    } else {
        LogService::shared().log(line, QStringLiteral("desktop"));
    }
    onChange();
}

} // namespace larkspin
