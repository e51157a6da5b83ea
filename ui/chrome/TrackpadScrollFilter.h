#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QPointer>
#include <QWindow>

#include "core/async/Clock.h"

#include <functional>

namespace larkspin {

struct GestureScrollEvent;

// The application's wheel events read for the trackpad gestures: installed
// on the application, it sees each wheel event once, as its window receives
// it (not again as the window hands it on to an item or a widget), turns it
// into a GestureScrollEvent and never consumes it, so every view still
// scrolls as usual. Main thread.
//
// Where a touchpad's events come without scroll phases (X11 gives none), the
// first event after a quiet spell begins a gesture and a quiet gap on the
// clock ends it: 0.12 s, several times the 8 to 16 ms between a moving
// touchpad's events, yet short enough that a swipe commits as soon as the
// fingers lift.
class TrackpadScrollFilter : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const GestureScrollEvent&)>;

    static constexpr Clock::Duration quietGap{120};

    TrackpadScrollFilter(Clock& clock, Sink sink, QObject* parent = nullptr);
    ~TrackpadScrollFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deliver(const GestureScrollEvent& event);
    void synthesise(GestureScrollEvent event);

    Clock& clock_;
    Sink sink_;
    // A phase-less touchpad stream in progress, its window and the gap that ends it.
    bool streaming_ = false;
    QPointer<QWindow> streamWindow_;
    Clock::TimerHandle quiet_;
};

} // namespace larkspin
