/*
 * Moves a rectangle to its target through a callback, at once or in timed steps. Each step works
 * out the frame from the time elapsed, not from a count of ticks, so a late tick lands further
 * along the curve.
 */
#include "ui/notch/NotchEase.h"

#include "ui/notch/NotchWindowPolicy.h"

#include <chrono>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

// About sixty steps a second.
constexpr Clock::Duration kEaseTick = 16ms;

} // namespace

NotchEase::NotchEase(Clock& clock, const QRectF& frame, std::function<void(const QRectF& at)> moveTo)
    : clock_(clock)
    , moveTo_(std::move(moveTo))
    , target_(frame)
    , shown_(frame)
{
}

NotchEase::~NotchEase()
{
    tick_.cancel();
}

void NotchEase::setFrame(const QRectF& frame, bool animated)
{
    // The same target still passes while an ease runs, so an unanimated call can end it there at
    // once.
    if (frame == target_ && !ease_) {
        return;
    }
    target_ = frame;
    if (animated) {
        ease_ = Ease{shown_, clock_.now()};
        step();
        return;
    }
    ease_.reset();
    tick_.cancel();
    moveTo(frame);
}

void NotchEase::step()
{
    if (!ease_) {
        return;
    }
    const double seconds = std::chrono::duration<double>(clock_.now() - ease_->start).count();
    const QRectF at = NotchWindowPolicy::easedFrame(ease_->from, target_, seconds);
    moveTo(at);
    // The steps end on exact equality with the target.
    if (at == target_) {
        ease_.reset();
        return;
    }
    tick_ = clock_.after(kEaseTick, [this] { step(); });
}

void NotchEase::moveTo(const QRectF& frame)
{
    shown_ = frame;
    moveTo_(frame);
}

} // namespace larkspin
