#pragma once

#include "core/async/Clock.h"

#include <memory>

namespace larkspin {

class FramePauses;

// The clock of what a view redraws on a pulse of its own (the karaoke
// wipe): the time is the given clock's, and a wait ends on a tick of Qt's
// animation timer, the one tick that moves every running Qt Quick animation.
// While something else on screen animates, the pulse's redraw therefore
// falls into that animation's frame, where a timer of its own would ask for
// a frame of its own between two of them. With nothing else animating Qt
// times the wait alone, on one precise timer, as a plain timer would.
// Waits of no length are the given clock's. The clock's thread must run a
// Qt event loop.
class FrameClock final : public Clock {
public:
    explicit FrameClock(Clock& time);

    TimePoint now() const override;
    TimerHandle after(Duration d, std::function<void()> fn) override;

private:
    Clock& time_;
    std::shared_ptr<FramePauses> pauses_;
};

} // namespace larkspin
