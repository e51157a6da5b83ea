#include "ui/chrome/MarqueeLoopStepper.h"

#include "ui/chrome/MarqueePolicy.h"

#include <QDateTime>

#include <algorithm>

namespace larkspin {

MarqueeLoopStepper::MarqueeLoopStepper(QObject* parent)
    : QObject(parent)
{
    // The steps keep their beat to the millisecond.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &MarqueeLoopStepper::onTimer);
}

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
    startedAt_ = double(QDateTime::currentMSecsSinceEpoch());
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
    timer_.stop();
    if (running_) {
        running_ = false;
        emit runningChanged();
    }
}

int MarqueeLoopStepper::moveOn()
{
    const double elapsed = double(QDateTime::currentMSecsSinceEpoch()) - startedAt_;
    const MarqueePolicy::LoopStep at = MarqueePolicy::loopStep(elapsed, delayMs_, distance_, cycleMs_, step_);
    if (target_ && target_->x() != at.x) {
        target_->setX(at.x);
        emit stepped();
    }
    return at.waitMs;
}

void MarqueeLoopStepper::arm(int ms)
{
    interval_ = ms;
    timer_.start(ms);
}

void MarqueeLoopStepper::onTimer()
{
    if (!running_)
        return;
    const int wait = moveOn();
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
    if (running_ && paced())
        arm(interval_ + kSlackMs);
}

} // namespace larkspin
