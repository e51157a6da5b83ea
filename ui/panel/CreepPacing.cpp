/*
 * A creep's wait ends with whichever comes first, the pacer's next step or the fallback timer.
 * Both paths clear waiting_ before emitting due(), so a handler that calls hold() again starts a
 * fresh wait.
 */
#include "ui/panel/CreepPacing.h"


#include <chrono>

namespace larkspin {

CreepPacing::CreepPacing(QObject* parent) : QObject(parent) {}

CreepPacing::CreepPacing(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void CreepPacing::setPacer(MarqueeLoopStepper* pacer)
{
    if (pacer_ == pacer)
        return;
    disconnect(paced_);
    pacer_ = pacer;
    if (pacer_)
        paced_ = connect(pacer_, &MarqueeLoopStepper::stepped, this, &CreepPacing::stepped);
    emit pacerChanged();
}

bool CreepPacing::hold()
{
    if (!(nowMs() - lastStepAt_ < kSlackMs))
        return false;
    waiting_ = true;
    fallback_ = clock().after(std::chrono::milliseconds(kSlackMs), [this] { lapsed(); });
    return true;
}

void CreepPacing::release()
{
    waiting_ = false;
    fallback_.cancel();
}

void CreepPacing::stepped()
{
    // Recorded even when nothing waits, because hold() judges from this time whether the title is
    // still stepping.
    lastStepAt_ = nowMs();
    if (!waiting_)
        return;
    release();
    emit due();
}

void CreepPacing::lapsed()
{
    if (!waiting_)
        return;
    waiting_ = false;
    emit due();
}

} // namespace larkspin
