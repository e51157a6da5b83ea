/*
 * Decides when a ghost sets off and in which lane, leaving the flight itself to listeners of
 * sent(). Appearances, trigger changes and a repeating timer all lead to send(), the one place
 * that picks a lane and raises the pass. The timer lives only while the item is on screen.
 */
#include "ui/seasonal/GhostPeek.h"

#include <QRandomGenerator>

#include <algorithm>

namespace larkspin {

GhostPeek::GhostPeek(QQuickItem* parent) : SeasonalClockItem(parent)
{
    random_ = [] { return QRandomGenerator::global()->generateDouble(); };
}

void GhostPeek::setTrigger(const QString& trigger)
{
    if (trigger_ == trigger) {
        return;
    }
    trigger_ = trigger;
    emit triggerChanged();
    if (onScreen()) {
        send();
    }
}

void GhostPeek::setPlaying(bool playing)
{
    if (playing_ != playing) {
        playing_ = playing;
        emit playingChanged();
    }
}

void GhostPeek::setReduceMotion(bool reduce)
{
    if (reduceMotion_ != reduce) {
        reduceMotion_ = reduce;
        emit reduceMotionChanged();
    }
}

void GhostPeek::send()
{
    if (reduceMotion_) {
        return;
    }
    // Maps 0 … 1 to 0.12 … 0.88; a draw of 0.5 gives the middle, 0.5.
    lane_ = 0.12 + 0.76 * std::clamp(random_(), 0.0, 1.0);
    ++pass_;
    emit sent();
}

void GhostPeek::presenceChanged()
{
    // Cancelling first keeps two timer chains from running side by side.
    peek_.cancel();
    if (!onScreen()) {
        return;
    }
    send();
    schedulePeek();
}

void GhostPeek::clockChanged()
{
    peek_.cancel();
    if (onScreen()) {
        schedulePeek();
    }
}

void GhostPeek::schedulePeek()
{
    Clock* c = clock();
    if (!c) {
        return;
    }
    // The timer may fire after the item is gone.
    QPointer<GhostPeek> self(this);
    peek_ = c->after(peekInterval, [self] {
        if (!self) {
            return;
        }
        if (self->playing_) {
            self->send();
        }
        // Goes on while paused too, so setPlaying() need not start a timer.
        self->schedulePeek();
    });
}

} // namespace larkspin
