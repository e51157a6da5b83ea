#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"

#include <QAnimationDriver>

namespace larkspin {

// Qt's animation timer for the thread it is installed on, ticking an
// interval of the given clock after the last tick while something animates,
// instead of at the display's rate: a late tick is one tick, and the next
// is an interval after it. Every tick reports at least one interval more
// than the last, so a wait of one interval begun on a tick (FrameClock)
// ends on the next one and not a tick later. Stopped, it holds no timer.
class PacedAnimationDriver final : public QAnimationDriver {
public:
    PacedAnimationDriver(Clock& clock, Clock::Duration interval);
    ~PacedAnimationDriver() override;

    qint64 elapsed() const override;

protected:
    void start() override;
    void stop() override;

private:
    void schedule();
    void tick();
    qint64 sinceStart() const;

    Clock& clock_;
    const Clock::Duration interval_;
    Clock::TimePoint started_{};
    qint64 elapsedMs_ = 0;
    Clock::TimerHandle next_;
};

} // namespace larkspin
