#pragma once

#include "core/async/Clock.h"

namespace larkspin {

// The application's clock: wall time from the system, timers on the Qt event
// loop of the thread that calls after().
class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    TimerHandle after(Duration d, std::function<void()> fn) override;
};

} // namespace larkspin
