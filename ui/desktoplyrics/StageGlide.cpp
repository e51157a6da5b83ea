/*
 * Carries a window from frame to frame by timed steps. place() sets the target, and step() reports
 * the frame for the time elapsed and schedules itself again until the target is reached.
 */
#include "ui/desktoplyrics/StageGlide.h"

#include "ui/desktoplyrics/DesktopStageWindowPolicy.h"

#include <chrono>

namespace larkspin {

namespace WindowPolicy = DesktopStageWindowPolicy;

namespace {

// About sixty steps a second.
constexpr Clock::Duration kGlideTick{16};

} // namespace

StageGlide::StageGlide(Clock& clock, const FrameRect& frame, std::function<void(const FrameRect& at)> moveTo)
    : clock_(clock)
    , moveTo_(std::move(moveTo))
    , target_(frame)
    , shown_(frame)
{
}

void StageGlide::place(const FrameRect& frame, bool glide)
{
    // Compared with the target, not the frame shown, so asking again for the frame a glide is
    // heading to does not restart it.
    switch (WindowPolicy::move(target_, frame, glide)) {
    case WindowPolicy::Move::none:
        break;
    case WindowPolicy::Move::glide:
        target_ = frame;
        // Starts from where the window stands, so a new target in the middle of a glide causes no
        // leap back.
        glide_ = Glide{shown_, clock_.now()};
        step();
        break;
    case WindowPolicy::Move::jump:
        target_ = frame;
        stop();
        moveTo(frame);
        break;
    }
}

void StageGlide::stop()
{
    glide_.reset();
    tick_.cancel();
}

void StageGlide::step()
{
    if (!glide_) {
        return;
    }
    const double seconds = std::chrono::duration<double>(clock_.now() - glide_->start).count();
    const FrameRect at = WindowPolicy::glideFrame(glide_->from, target_, seconds);
    moveTo(at);
    // Reached exactly, because glideFrame() returns the target itself once the time is up.
    if (at == target_) {
        glide_.reset();
        return;
    }
    tick_ = clock_.after(kGlideTick, [this] { step(); });
}

void StageGlide::moveTo(const FrameRect& frame)
{
    shown_ = frame;
    moveTo_(frame);
}

} // namespace larkspin
