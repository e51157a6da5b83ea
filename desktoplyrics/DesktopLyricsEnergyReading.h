#pragma once

#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"

#include <functional>

namespace larkspin {

// The energy governor as the controller sees it. conditions() may be read
// whether or not it is started. Main thread only.
class DesktopLyricsEnergyReading {
public:
    virtual ~DesktopLyricsEnergyReading() = default;

    virtual DesktopLyricsEnergyPolicy::Conditions conditions() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // Called synchronously when a refresh finds new conditions.
    std::function<void()> onChange = [] {};
};

} // namespace larkspin
