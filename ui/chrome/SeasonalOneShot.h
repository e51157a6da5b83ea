#pragma once

#include "core/async/Clock.h"

#include <functional>
#include <optional>

namespace larkspin {

// A decoration's one-shot effect (a moment, a crossing): an optional start
// time, cleared by a delayed clean-up only when the start is at least one
// effect long old, so a newer start is never cut short. The clean-up goes
// with the object: one that outlives its decoration touches nothing.
// Main thread.
class SeasonalOneShot {
public:
    // changed: the start was set or cleared.
    SeasonalOneShot(Clock& clock, std::function<void()> changed);

    // Starts now; the clean-up looks `cleanUpAfter` later.
    void start(Clock::Duration length, Clock::Duration cleanUpAfter);
    std::optional<Clock::TimePoint> startedAt() const { return start_; }
    // Seconds since the start, none without one.
    std::optional<double> elapsed() const;

private:
    Clock& clock_;
    std::function<void()> changed_;
    std::optional<Clock::TimePoint> start_;
    Clock::TimerHandle cleanUp_;
};

} // namespace larkspin
