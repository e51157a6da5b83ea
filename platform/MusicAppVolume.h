#pragma once

#include "core/async/Clock.h"

#include <QCoroTask>

#include <optional>

namespace larkspin {

// The Music app's sound volume, as a fraction 0 ... 1. The app answers only
// while it runs, and may take a while to.
class MusicAppVolume {
public:
    virtual ~MusicAppVolume() = default;

    // None when the app does not run or does not answer within `timeout`
    // (never less than 100 ms).
    virtual QCoro::Task<std::optional<double>> fetchPlayerVolume(Clock::Duration timeout) = 0;
    // Sent without waiting; a level at or below 0 silences the app. Failures
    // are not reported.
    virtual void setPlayerVolume(double level) = 0;
};

} // namespace larkspin
