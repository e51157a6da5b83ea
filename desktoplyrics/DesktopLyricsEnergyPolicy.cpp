/*
 * Turns settings, energy conditions and coverage into one Decision through a chain of early
 * returns, so the order of the tests is their priority. Heat levels are mapped to Thermal first,
 * and the comparisons rely on that enum's ascending order. Nothing is kept between calls.
 */
#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"

namespace larkspin::DesktopLyricsEnergyPolicy {

namespace {

constexpr int kTransitionFPS = 60;
constexpr int kSweepFPS = 30;

} // namespace

std::optional<Thermal> thermalFromInt(int value)
{
    if (value < int(Thermal::nominal) || value > int(Thermal::critical))
        return std::nullopt;
    return Thermal(value);
}

Thermal thermalFromReading(int level)
{
    if (level < 0)
        return Thermal::nominal;
    // A level of 7 has no Thermal, so it becomes serious: enough to count as strain below, but not
    // to still the stage unconditionally as critical does.
    return thermalFromInt(level).value_or(Thermal::serious);
}

QString toString(Thermal thermal)
{
    switch (thermal) {
    case Thermal::nominal:
        return QStringLiteral("nominal");
    case Thermal::fair:
        return QStringLiteral("fair");
    case Thermal::serious:
        return QStringLiteral("serious");
    case Thermal::critical:
        return QStringLiteral("critical");
    }
    return {};
}

Decision decision(const DesktopLyricsSettings& settings, const Conditions& conditions, bool covered)
{
    const bool paused = settings.pausesOnBattery && conditions.onBattery;
    const auto moving = [paused](EffectiveMovement movement) { return Decision{paused, movement, kTransitionFPS}; };
    const Decision still{paused, EffectiveMovement::still(), 0};

    const bool strained = conditions.lowPowerMode || conditions.thermal >= Thermal::serious;
    if (paused || conditions.thermal == Thermal::critical)
        return still;
    // On battery, strain stills the stage even when the user does not save energy automatically.
    if ((settings.savesEnergyAutomatically || conditions.onBattery) && strained)
        return still;
    if (covered)
        return still;
    if (conditions.reduceMotion)
        return settings.movement == DesktopLyricsMovement::still ? still : moving(EffectiveMovement::crossfade());

    switch (settings.movement) {
    case DesktopLyricsMovement::focus:
        return moving(EffectiveMovement::focus());
    case DesktopLyricsMovement::still:
        return still;
    case DesktopLyricsMovement::flow:
        break;
    }
    // Reached on battery only when pausesOnBattery is off, since paused has returned above.
    if (conditions.onBattery) {
        return moving(settings.savesEnergyAutomatically ? EffectiveMovement::focus()
                                                        : EffectiveMovement::flow(Fill::stepped()));
    }
    // Serious heat has already returned when saving energy; without saving, on mains power, it
    // still gets the full sweep.
    if (settings.savesEnergyAutomatically && conditions.thermal == Thermal::fair)
        return moving(EffectiveMovement::flow(Fill::stepped()));
    return moving(EffectiveMovement::flow(Fill::sweep(kSweepFPS)));
}

} // namespace larkspin::DesktopLyricsEnergyPolicy
