/*
 * Derives the flicker from the decoration time instead of a random source, and refreshes it
 * through a timer that is armed again after each step. Changes that affect the timer go through
 * restart, a change of playing only recomputes the level, and a change of breath only announces
 * new light, because the opacities and radii are computed when read.
 */
#include "ui/seasonal/CandlelightFlicker.h"

#include <cmath>
#include <cstdint>

namespace larkspin {

CandlelightFlicker::CandlelightFlicker(QQuickItem* parent) : SeasonalClockItem(parent) {}

double CandlelightFlicker::flicker(double t)
{
    const double steps = std::trunc(t / 0.7);
    // Real clocks never leave the 64-bit range; anything else is step 0.
    const std::int64_t b = std::isfinite(steps) && std::abs(steps) < 9.2e18 ? static_cast<std::int64_t>(steps) : 0;
    // Unsigned arithmetic wraps, so negative and large steps are fine, and a given step hashes to
    // the same value each time. Step 0 gives r = 0 and so a level of 0.72.
    std::uint64_t x = static_cast<std::uint64_t>(b) * 0x9e3779b97f4a7c15ULL;
    x ^= x >> 29;
    const double r = static_cast<double>(x % 1000) / 1000.0;
    return r < 0.22 ? 0.72 + r : 1.0;
}

CandlelightFlicker::Light CandlelightFlicker::light(bool playing, double breath, double flicker)
{
    // Playing with breath 1 and flicker 1 gives level 0.84, hence flame opacity 0.462; paused, the
    // level is 0.34 whatever the breath.
    const double level = playing ? (0.62 + 0.22 * breath) * flicker : 0.34 * flicker;
    return {0.55 * level, 6 + 4 * breath, 0.42 * level, 18 + 8 * breath};
}

void CandlelightFlicker::setActive(bool active)
{
    if (active_ != active) {
        active_ = active;
        emit inputsChanged();
        restart();
    }
}

void CandlelightFlicker::setPlaying(bool playing)
{
    if (playing_ != playing) {
        playing_ = playing;
        emit inputsChanged();
        step();
    }
}

void CandlelightFlicker::setReduceMotion(bool reduce)
{
    if (reduceMotion_ != reduce) {
        reduceMotion_ = reduce;
        emit inputsChanged();
        restart();
    }
}

void CandlelightFlicker::setBreath(double breath)
{
    if (breath_ != breath) {
        breath_ = breath;
        emit inputsChanged();
        emit lightChanged();
    }
}

void CandlelightFlicker::restart()
{
    // Cancelled first so that two chains of steps don't run side by side. The step below runs even
    // when inactive, leaving the light up to date.
    step_.cancel();
    step();
    if (active_ && onScreen()) {
        schedule();
    }
}

void CandlelightFlicker::step()
{
    Clock* c = clock();
    // The glow follows the playing state at once, the flicker at each step.
    flicker_ = playing_ && !reduceMotion_ && c ? flicker(decorationTime(c->now())) : 1.0;
    emit lightChanged();
}

void CandlelightFlicker::schedule()
{
    Clock* c = clock();
    if (!c) {
        return;
    }
    QPointer<CandlelightFlicker> self(this);
    step_ = c->after(reduceMotion_ ? stillInterval : stepInterval, [self] {
        if (self) {
            self->step();
            self->schedule();
        }
    });
}

} // namespace larkspin
