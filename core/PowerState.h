#pragma once

#include <QVariantList>

#include <optional>

// Whether the machine draws from its battery, decided from the power-source
// descriptions the platform reports (see platform/PowerStatus.h).
namespace larkspin::PowerState {

inline constexpr char powerSourceStateKey[] = "Power Source State";
inline constexpr char batteryPowerValue[] = "Battery Power";
inline constexpr char acPowerValue[] = "AC Power";

// sources: absent when the system has no power-source information; otherwise
// one description per source, in the system's order. A source whose
// description is not a map, or whose state is not a text, is skipped.
bool isOnBattery(const std::optional<QVariantList>& sources);

} // namespace larkspin::PowerState
