/*
 * Runs one loop as a chain of single waits: start() stores the timing and arms the first, and each
 * expiry runs moveOn(), which works out the position afresh from the clock and answers the wait
 * for the next. While paced, the pacer's frames run the same moveOn() and push the pending timer
 * back.
 */
#include "ui/chrome/MarqueeLoopStepper.h"

#include "ui/chrome/MarqueePolicy.h"

#include <algorithm>
#include <chrono>

namespace larkspin {

MarqueeLoopStepper::MarqueeLoopStepper(QObject* parent) : QObject(parent) {}

MarqueeLoopStepper::MarqueeLoopStepper(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void MarqueeLoopStepper::setTarget(QQuickItem* target)
{
    if (target_ == target)
        return;
    target_ = target;
    emit targetChanged();
}

void MarqueeLoopStepper::setStep(double step)
{
    if (step_ == step)
        return;
    step_ = step;
    emit stepChanged();
}

void MarqueeLoopStepper::setPacer(MarqueePacer* pacer)
{
    if (pacer_ == pacer)
        return;
    // Without this the old pacer's frames would go on driving steps beside the new one's.
    disconnect(frameConnection_);
    disconnect(tickingConnection_);
    pacer_ = pacer;
    if (pacer_) {
        frameConnection_ = connect(pacer_, &MarqueePacer::frame, this, &MarqueeLoopStepper::onPacerFrame);
        tickingConnection_ =
            connect(pacer_, &MarqueePacer::tickingChanged, this, &MarqueeLoopStepper::onPacerTickingChanged);
    }
    emit pacerChanged();
}

void MarqueeLoopStepper::setStartedAt(double ms)
{
    if (startedAt_ == ms)
        return;
    startedAt_ = ms;
    emit timingChanged();
}

void MarqueeLoopStepper::start(int delayMs, double distance, double cycleMs)
{
    startedAt_ = double(clock().nowMs());
    delayMs_ = delayMs;
    distance_ = distance;
    cycleMs_ = cycleMs;
    emit timingChanged();
    arm(std::max(1, delayMs));
    if (!running_) {
        running_ = true;
        emit runningChanged();
    }
}

void MarqueeLoopStepper::stop()
{
    next_.cancel();
    if (running_) {
        running_ = false;
        emit runningChanged();
    }
}

int MarqueeLoopStepper::moveOn()
{
    const double elapsed = double(clock().nowMs()) - startedAt_;
    const MarqueePolicy::LoopStep at = MarqueePolicy::loopStep(elapsed, delayMs_, distance_, cycleMs_, step_);
    // No signal and no repaint while the line rests at 0 or wakes within the same step.
    if (target_ && target_->x() != at.x) {
        target_->setX(at.x);
        emit stepped();
    }
    return at.waitMs;
}

void MarqueeLoopStepper::arm(int ms)
{
    interval_ = ms;
    next_ = clock().after(std::chrono::milliseconds(ms), [this] { onTimer(); });
}

void MarqueeLoopStepper::onTimer()
{
    if (!running_)
        return;
    const int wait = moveOn();
    // The wait must be stored with its slack, or the timer would fire ahead of the frame meant to
    // take the step.
    arm(paced() ? wait + kSlackMs : wait);
}

void MarqueeLoopStepper::onPacerFrame()
{
    if (running_ && paced())
        arm(moveOn() + kSlackMs);
}

// A step already due waits for the decorations' next frame.
void MarqueeLoopStepper::onPacerTickingChanged()
{
    // When ticking ends nothing is rearmed: the pending timer takes the next step, and onTimer()
    // then drops the slack.
    if (running_ && paced())
        arm(interval_ + kSlackMs);
}

} // namespace larkspin
