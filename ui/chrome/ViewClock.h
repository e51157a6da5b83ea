#pragma once

#include "core/async/Clock.h"

class QObject;
class QQmlEngine;

namespace larkspin::ViewClock {

// The injected clock that the views of a QML engine step on (the scrolling
// line's loop, the level bars, the seek bar's creep), for the types QML
// makes, which no constructor can hand a clock. Installed by whoever makes
// the engine, before it loads QML; the clock must outlive the engine.
void install(Clock& clock, QQmlEngine& engine);

// The clock of the engine `object` was made by; the process's system clock
// for an object of no engine or of one with none installed.
Clock& of(const QObject* object);

// A view type's clock: the one it was made with, else its engine's, found
// at first use (QML makes the type with no clock to hand, and knows its
// engine only once it has made it).
class Slot {
public:
    Slot() = default;
    explicit Slot(Clock& clock) : clock_(&clock) {}

    Clock& of(const QObject* owner)
    {
        if (!clock_)
            clock_ = &ViewClock::of(owner);
        return *clock_;
    }

private:
    Clock* clock_ = nullptr;
};

} // namespace larkspin::ViewClock
