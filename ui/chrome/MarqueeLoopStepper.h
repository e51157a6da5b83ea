#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/chrome/ViewClock.h"
#include "ui/chrome/MarqueePacer.h"

#include <QPointer>
#include <QQuickItem>

namespace larkspin {

// Moves a looping marquee line (MarqueeLayerView.qml) in whole steps of
// `step` points on a timer, so that the line asks for a frame only when its
// text moved, and so that a step runs no script: it sets the target's x
// (MarqueePolicy::loopStep) and waits for the next one. The position follows
// the time since start(), so late ticks never slow the line down. While the
// pacer ticks (seasonal decorations drawing 15 frames a second), the steps
// are taken on its frames and the timer only stands in, kSlackMs late,
// should they stop. It waits and reads the time on the injected clock: its
// engine's (ViewClock) when QML makes it. Main thread.
class MarqueeLoopStepper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(larkspin::MarqueePacer* pacer READ pacer WRITE setPacer NOTIFY pacerChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // When the loop started, in the clock's milliseconds since the epoch.
    Q_PROPERTY(double startedAt READ startedAt WRITE setStartedAt NOTIFY timingChanged)
    Q_PROPERTY(int delayMs READ delayMs NOTIFY timingChanged)
    Q_PROPERTY(double distance READ distance NOTIFY timingChanged)
    Q_PROPERTY(double cycleMs READ cycleMs NOTIFY timingChanged)

public:
    // How long past a step that is due the timer waits for the pacer's frame
    // that takes it: longer than the 67 ms between its frames.
    static constexpr int kSlackMs = 300;

    // Made by QML: on its engine's clock.
    explicit MarqueeLoopStepper(QObject* parent = nullptr);
    MarqueeLoopStepper(Clock& clock, QObject* parent = nullptr);

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);
    double step() const { return step_; }
    void setStep(double step);
    MarqueePacer* pacer() const { return pacer_; }
    void setPacer(MarqueePacer* pacer);
    bool running() const { return running_; }
    double startedAt() const { return startedAt_; }
    void setStartedAt(double ms);
    int delayMs() const { return delayMs_; }
    double distance() const { return distance_; }
    double cycleMs() const { return cycleMs_; }

    // Starts the loop now from where the target stands (the view puts it at
    // 0): at rest for `delayMs`, then `distance` points every `cycleMs`.
    Q_INVOKABLE void start(int delayMs, double distance, double cycleMs);
    Q_INVOKABLE void stop();

signals:
    void targetChanged();
    void stepChanged();
    void pacerChanged();
    void runningChanged();
    void timingChanged();
    // The row moved by a step: what moves beside the line may move in the
    // same frame (the level bars, LevelBarsMotion's pacer).
    void stepped();

private:
    // Puts the target where the line stands now; answers the milliseconds
    // until its next step.
    int moveOn();
    void arm(int ms);
    void onTimer();
    void onPacerFrame();
    void onPacerTickingChanged();
    bool paced() const { return pacer_ && pacer_->ticking(); }
    Clock& clock() { return clock_.of(this); }

    ViewClock::Slot clock_;
    Clock::TimerHandle next_;
    QPointer<QQuickItem> target_;
    QPointer<MarqueePacer> pacer_;
    QMetaObject::Connection frameConnection_;
    QMetaObject::Connection tickingConnection_;
    double step_ = 2;
    bool running_ = false;
    double startedAt_ = 0;
    int delayMs_ = 0;
    double distance_ = 0;
    double cycleMs_ = 0;
    int interval_ = 1;
};

} // namespace larkspin
