#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace larkspin::DesktopLyricsDisplay {

// The number a display's stage is keyed by: the same screen gets the same
// number in every run (a screen's connector name and its monitor's serial,
// hashed with FNV-1a, never Qt's per-process seeded hash), so the stage
// of a screen that comes back after a reconfiguration is found again. None
// for a screen the window system gives no name.
std::optional<std::uint32_t> displayID(const QString& name, const QString& serialNumber);

} // namespace larkspin::DesktopLyricsDisplay
