/*
 * Turns a one-shot timer into a shared frame pulse for wipe items. Watch counts and the engine's
 * sync flags both lead to update, which starts or cancels the timer only when the combined state
 * flips. While it runs, each tick arms the next one and then emits frame, on which listeners read
 * progress.
 */
#include "ui/lyrics/LyricWipeClock.h"

#include "lyrics/LyricsEngine.h"

namespace larkspin {

LyricWipeClock::LyricWipeClock(LyricsEngine& engine, Clock& clock, QObject* parent)
    : QObject(parent), engine_(engine), clock_(clock)
{
    connect(&engine_, &LyricsEngine::syncFlagsChanged, this, &LyricWipeClock::update);
}

double LyricWipeClock::progress() const
{
    return engine_.activeLineWipeProgress(clock_.now());
}

void LyricWipeClock::watch()
{
    ++watchers_;
    update();
}

void LyricWipeClock::unwatch()
{
    // An unwatch without a matching watch leaves the count at zero rather than below it.
    if (watchers_ > 0) {
        --watchers_;
    }
    update();
}

void LyricWipeClock::update()
{
    const bool running = watchers_ > 0 && engine_.isPlayingForSync() && !engine_.isAdPlaying();
    if (running == running_) {
        return;
    }
    running_ = running;
    if (running_) {
        schedule();
    } else {
        next_.cancel();
    }
    emit runningChanged();
}

void LyricWipeClock::schedule()
{
    next_ = clock_.after(frameInterval, [this] {
        // Armed before the signal, so that a listener whose unwatch stops the clock cancels this
        // new timer; armed afterwards, it would outlive the stop.
        schedule();
        emit frame();
    });
}

} // namespace larkspin
