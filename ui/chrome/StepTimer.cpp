/*
 * Runs one single-shot QTimer from the QML properties, arming it again for each wait. running_
 * records what was asked for, and arm() starts the timer only once the component is complete, so a
 * start made earlier waits for componentComplete(). A repeating tick arms the next wait before it
 * reports itself.
 */
#include "ui/chrome/StepTimer.h"

#include <algorithm>

namespace larkspin {

StepTimer::StepTimer(QObject* parent)
    : QObject(parent)
{
    // The steps keep their beat to the millisecond, as on the animation timer.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &StepTimer::fire);
}

void StepTimer::setInterval(int ms)
{
    if (ms == interval_) {
        return;
    }
    interval_ = ms;
    emit intervalChanged();
    if (running_) {
        arm();
    }
}

void StepTimer::setRunning(bool running)
{
    if (running == running_) {
        return;
    }
    running_ = running;
    if (running_) {
        arm();
    } else {
        timer_.stop();
    }
    emit runningChanged();
}

void StepTimer::setRepeat(bool repeat)
{
    if (repeat == repeat_) {
        return;
    }
    repeat_ = repeat;
    emit repeatChanged();
}

void StepTimer::restart()
{
    if (running_) {
        arm();
    } else {
        setRunning(true);
    }
}

void StepTimer::componentComplete()
{
    complete_ = true;
    if (running_) {
        arm();
    }
}

void StepTimer::arm()
{
    if (complete_) {
        timer_.start(std::max(0, interval_));
    }
}

// State is settled before triggered() goes out, so a handler that calls stop() or restart() has
// the last word.
void StepTimer::fire()
{
    if (!running_) {
        return;
    }
    if (repeat_) {
        arm();
    } else {
        running_ = false;
        emit runningChanged();
    }
    emit triggered();
}

} // namespace larkspin
