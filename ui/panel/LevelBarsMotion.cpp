/*
 * Animates the bars by two timers, one for the next tick and one for the ease between ticks, with
 * a pacer's steps able to do the work of both. A tick picks new levels and starts an ease from the
 * heights drawn; easeOn() then moves the heights until the ease is complete. Every paced step
 * pushes the timers further away, so they fire only when the steps stay out.
 */
#include "ui/panel/LevelBarsMotion.h"

#include "ui/panel/LevelBarsPolicy.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

namespace larkspin {

LevelBarsMotion::LevelBarsMotion(QObject* parent) : QObject(parent) {}

LevelBarsMotion::LevelBarsMotion(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void LevelBarsMotion::armEase()
{
    // One ease step is 250 / 2 = 125 ms.
    ease_ = clock().after(std::chrono::milliseconds(LevelBarsPolicy::kEaseMs / LevelBarsPolicy::kEaseSteps),
                          [this] { onEaseTimer(); });
}

void LevelBarsMotion::waitForTick(int ms)
{
    tick_ = clock().after(std::chrono::milliseconds(std::max(1, ms)), [this] { onTickTimer(); });
}

int LevelBarsMotion::easeSteps() const
{
    return LevelBarsPolicy::kEaseSteps;
}

void LevelBarsMotion::setPacer(MarqueeLoopStepper* pacer)
{
    if (pacer_ == pacer)
        return;
    disconnect(paced_);
    pacer_ = pacer;
    if (pacer_)
        paced_ = connect(pacer_, &MarqueeLoopStepper::stepped, this, &LevelBarsMotion::step);
    emit pacerChanged();
}

void LevelBarsMotion::setMaxHeight(double height)
{
    if (maxHeight_ == height)
        return;
    maxHeight_ = height;
    emit maxHeightChanged();
}

void LevelBarsMotion::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    emit activeChanged();
    // Properties set before the component is complete are only stored; componentComplete() arms
    // the first tick.
    if (!complete_)
        return;
    if (active_) {
        nextTickAt_ = nowMs() + LevelBarsPolicy::kTickMs;
        armTick(LevelBarsPolicy::kTickMs);
    } else {
        stopTicks();
    }
}

void LevelBarsMotion::componentComplete()
{
    complete_ = true;
    // Drawn at the end of an ease, so the bars first appear at their full heights: a level of 0.6
    // at a maximum of 10 gives 6.
    heights_ = LevelBarsPolicy::eased({}, levels_, maxHeight_, 1);
    emit heightsChanged();
    nextTickAt_ = nowMs() + LevelBarsPolicy::kTickMs;
    if (active_)
        armTick(LevelBarsPolicy::kTickMs);
}

void LevelBarsMotion::tick()
{
    tickAt(nowMs());
}

void LevelBarsMotion::tickAt(double now)
{
    // Starting from the heights drawn keeps the bars from jumping when a tick comes in the middle
    // of an ease.
    easeFrom_ = heights_;
    easeStartedAt_ = now;
    easeOwnSteps_ = 0;
    for (qreal& level : levels_)
        level = LevelBarsPolicy::level(QRandomGenerator::global()->generateDouble());
    emit levelsChanged();
    nextTickAt_ = LevelBarsPolicy::nextTick(nextTickAt_, now);
    easing_ = true;
    armEase();
}

void LevelBarsMotion::step()
{
    if (!ticking_)
        return;
    const double now = nowMs();
    if (now >= nextTickAt_) {
        tickAt(now);
    } else if (easing_) {
        const int due = LevelBarsPolicy::dueEaseSteps(now - easeStartedAt_);
        if (due > easeOwnSteps_) {
            easeOwnSteps_ = due;
            easeOn(double(due) / LevelBarsPolicy::kEaseSteps);
        }
        // Arming again puts the ease timer 125 ms after this step, so it stays silent while steps
        // keep coming.
        if (easing_)
            armEase();
    }
    // The slack lets a paced step take the tick first: with 150 ms to go, the timer waits 250 ms.
    armTick(int(std::max(1.0, nextTickAt_ - now)) + LevelBarsPolicy::kPacedSlackMs);
}

void LevelBarsMotion::armTick(int ms)
{
    waitForTick(ms);
    if (!ticking_) {
        ticking_ = true;
        emit runningChanged();
    }
}

void LevelBarsMotion::stopTicks()
{
    tick_.cancel();
    ease_.cancel();
    easing_ = false;
    if (ticking_) {
        ticking_ = false;
        emit runningChanged();
    }
}

// Back on the beat after waiting for a step that did not come.
void LevelBarsMotion::onTickTimer()
{
    const double now = nowMs();
    tickAt(now);
    emit ownTick();
    // No slack here: the steps have stopped, so the timer itself keeps the beat.
    waitForTick(int(std::max(1.0, nextTickAt_ - now)));
}

void LevelBarsMotion::onEaseTimer()
{
    easeOwnSteps_ += 1;
    // Counting the steps gives a lower bound, so the second one reaches 2 / 2 and ends the ease
    // even if the clock reads slightly short of 250 ms.
    easeOn(double(easeOwnSteps_) / LevelBarsPolicy::kEaseSteps);
    if (easing_)
        armEase();
}

void LevelBarsMotion::easeOn(double least)
{
    const double t = std::min(1.0, std::max(least, (nowMs() - easeStartedAt_) / LevelBarsPolicy::kEaseMs));
    QList<int> next = LevelBarsPolicy::eased(easeFrom_, levels_, maxHeight_, t);
    if (next != heights_) {
        heights_ = std::move(next);
        emit heightsChanged();
    }
    if (t >= 1) {
        easing_ = false;
        ease_.cancel();
    }
}

} // namespace larkspin
