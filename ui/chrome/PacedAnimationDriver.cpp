#include "ui/chrome/PacedAnimationDriver.h"

#include <algorithm>

namespace larkspin {

PacedAnimationDriver::PacedAnimationDriver(Clock& clock, Clock::Duration interval)
    : clock_(clock), interval_(std::max(interval, Clock::Duration(1)))
{
}

PacedAnimationDriver::~PacedAnimationDriver()
{
    // While this object is whole: Qt stops a running driver as it goes.
    uninstall();
}

qint64 PacedAnimationDriver::elapsed() const
{
    return elapsedMs_;
}

qint64 PacedAnimationDriver::sinceStart() const
{
    return (clock_.now() - started_).count();
}

void PacedAnimationDriver::start()
{
    // Qt counts the driver's time from each start.
    started_ = clock_.now();
    elapsedMs_ = 0;
    QAnimationDriver::start();
    schedule();
}

void PacedAnimationDriver::stop()
{
    next_ = {};
    QAnimationDriver::stop();
}

void PacedAnimationDriver::schedule()
{
    next_ = clock_.after(interval_, [this] { tick(); });
}

void PacedAnimationDriver::tick()
{
    // The clock reads whole milliseconds of a time its timers keep finer:
    // a tick an interval on may read a millisecond short of it.
    elapsedMs_ = std::max(sinceStart(), elapsedMs_ + interval_.count());
    advance();
    // The animations advanced may have stopped the driver, or stopped and
    // started it again (which scheduled its own tick).
    if (isRunning() && !next_.isActive()) {
        schedule();
    }
}

} // namespace larkspin
