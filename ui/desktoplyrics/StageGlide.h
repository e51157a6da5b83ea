#pragma once

#include "core/FrameRect.h"
#include "core/async/Clock.h"

#include <functional>
#include <optional>

namespace larkspin {

// A stage window's way to a new frame: it stays, jumps there, or glides there
// over the injected clock in about sixty steps a second, as
// DesktopStageWindowPolicy says. `moveTo` puts the window where the way
// stands at each step. Main thread.
class StageGlide {
public:
    StageGlide(Clock& clock, const FrameRect& frame, std::function<void(const FrameRect& at)> moveTo);

    // Where the window is going: a glide's end while it runs.
    const FrameRect& target() const { return target_; }
    // Where the window stands now.
    const FrameRect& shown() const { return shown_; }

    void place(const FrameRect& frame, bool glide);
    // Ends a glide where it stands.
    void stop();

private:
    void step();
    void moveTo(const FrameRect& frame);

    Clock& clock_;
    std::function<void(const FrameRect& at)> moveTo_;
    FrameRect target_;
    FrameRect shown_;
    struct Glide {
        FrameRect from;
        Clock::TimePoint start;
    };
    std::optional<Glide> glide_;
    Clock::TimerHandle tick_;
};

} // namespace larkspin
