#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/chrome/ViewClock.h"
#include "ui/chrome/MarqueeLoopStepper.h"

#include <QList>
#include <QPointer>
#include <QQmlParserStatus>

namespace larkspin {

// What the status line's dancing bars (WaveformView.qml) show: four levels,
// new every tick while `active` (the view on screen), and the heights drawn
// on their way to them, eased in whole-point steps (LevelBarsPolicy). While
// something beside the bars steps on screen (a scrolling title, `pacer`),
// each of its steps is a step(): the bars take the tick due by then, or the ease's
// step due by then, in that step's frame, and their own timer waits past
// the next tick, waking the program only should those steps stop. Ticks
// and steps run no script: only the bars' heights follow by binding. It
// waits and reads the time on the injected clock: its engine's (ViewClock)
// when QML makes it. Main thread.
class LevelBarsMotion : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double maxHeight READ maxHeight WRITE setMaxHeight NOTIFY maxHeightChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QList<qreal> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(QList<int> heights READ heights NOTIFY heightsChanged)
    // Whether the bars' own tick timer is armed.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(int easeSteps READ easeSteps CONSTANT)
    // The scrolling line beside the bars, whose steps pace them; none
    // while nothing scrolls.
    Q_PROPERTY(larkspin::MarqueeLoopStepper* pacer READ pacer WRITE setPacer NOTIFY pacerChanged)

public:
    // Made by QML: on its engine's clock.
    explicit LevelBarsMotion(QObject* parent = nullptr);
    LevelBarsMotion(Clock& clock, QObject* parent = nullptr);

    double maxHeight() const { return maxHeight_; }
    void setMaxHeight(double height);
    bool active() const { return active_; }
    void setActive(bool active);
    const QList<qreal>& levels() const { return levels_; }
    const QList<int>& heights() const { return heights_; }
    bool running() const { return ticking_; }
    int easeSteps() const;
    MarqueeLoopStepper* pacer() const { return pacer_; }
    void setPacer(MarqueeLoopStepper* pacer);

    // New levels now, and the ease to them from the heights drawn now.
    Q_INVOKABLE void tick();
    // A step of something beside the bars on screen.
    Q_INVOKABLE void step();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void maxHeightChanged();
    void activeChanged();
    void levelsChanged();
    void heightsChanged();
    void runningChanged();
    void pacerChanged();
    // The bars' own timer took a tick.
    void ownTick();

private:
    Clock& clock() { return clock_.of(this); }
    double nowMs() { return double(clock().nowMs()); }
    void waitForTick(int ms);
    void armEase();
    void tickAt(double now);
    void armTick(int ms);
    void stopTicks();
    void onTickTimer();
    void onEaseTimer();
    // The ease at this moment, at least `least` of it; at its end the
    // levels themselves, and the ease stops.
    void easeOn(double least);

    ViewClock::Slot clock_;
    Clock::TimerHandle tick_;
    Clock::TimerHandle ease_;
    QPointer<MarqueeLoopStepper> pacer_;
    QMetaObject::Connection paced_;
    double maxHeight_ = 10;
    bool active_ = false;
    bool complete_ = false;
    bool ticking_ = false;
    bool easing_ = false;
    QList<qreal> levels_{0.35, 0.6, 0.45, 0.7};
    QList<int> heights_;
    QList<int> easeFrom_;
    double easeStartedAt_ = 0;
    int easeOwnSteps_ = 0;
    double nextTickAt_ = 0;
};

} // namespace larkspin
