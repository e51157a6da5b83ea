#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/chrome/ViewClock.h"
#include "ui/chrome/MarqueeLoopStepper.h"

#include <QMetaObject>
#include <QPointer>

namespace larkspin {

// Whether the seek bar's creep (PanelSeekbar.qml) waits for the scrolling
// title's next step, so that it is drawn in that step's frame rather than in
// one of its own: while the title steps (`pacer`, 15 steps a second), a
// creep asks hold() and, told to wait, is drawn at `due`, at the title's
// next step or kSlackMs later should that step not come. Steps run no
// script. It waits and reads the time on the injected clock: its engine's
// (ViewClock) when QML makes it. Main thread.
class CreepPacing : public QObject {
    Q_OBJECT
    Q_PROPERTY(larkspin::MarqueeLoopStepper* pacer READ pacer WRITE setPacer NOTIFY pacerChanged)

public:
    // How recent a step must be for the creep to wait for the next one, and
    // how long it waits at most: more than the title's 67 ms between steps.
    static constexpr int kSlackMs = 100;

    // Made by QML: on its engine's clock.
    explicit CreepPacing(QObject* parent = nullptr);
    CreepPacing(Clock& clock, QObject* parent = nullptr);

    MarqueeLoopStepper* pacer() const { return pacer_; }
    void setPacer(MarqueeLoopStepper* pacer);

    // Whether a creep now waits for `due`: only while the title stepped
    // within kSlackMs.
    Q_INVOKABLE bool hold();
    // A creep that waits no more (a newer one came, or an ease took over).
    Q_INVOKABLE void release();

signals:
    void pacerChanged();
    void due();

private:
    Clock& clock() { return clock_.of(this); }
    double nowMs() { return double(clock().nowMs()); }
    void stepped();
    void lapsed();

    QPointer<MarqueeLoopStepper> pacer_;
    QMetaObject::Connection paced_;
    ViewClock::Slot clock_;
    Clock::TimerHandle fallback_;
    double lastStepAt_ = 0;
    bool waiting_ = false;
};

} // namespace larkspin
