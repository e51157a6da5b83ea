#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QTimer>

namespace larkspin {

// A QML timer for the views that step on screen several times a second (the
// scrolling line, the level bars, the seek bar's creep), with the properties,
// methods and signal of QML's own Timer: `interval`, `running`, `repeat`,
// start(), stop(), restart() and triggered(); a change of interval while it
// runs starts the wait again. QML's Timer runs as a pause on the animation
// timer: every start registers an animation job and posts an event to the
// event loop, and every firing posts one more before `triggered` runs, each
// an extra turn of the loop. This one fires straight from the loop's timer.
class StepTimer : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY repeatChanged)

public:
    explicit StepTimer(QObject* parent = nullptr);

    int interval() const { return interval_; }
    void setInterval(int ms);
    bool running() const { return running_; }
    void setRunning(bool running);
    bool repeat() const { return repeat_; }
    void setRepeat(bool repeat);

    Q_INVOKABLE void start() { setRunning(true); }
    Q_INVOKABLE void stop() { setRunning(false); }
    Q_INVOKABLE void restart();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void intervalChanged();
    void runningChanged();
    void repeatChanged();
    void triggered();

private:
    void arm();
    void fire();

    QTimer timer_;
    int interval_ = 1000;
    bool running_ = false;
    bool repeat_ = false;
    // As QML's Timer: nothing starts before the component is complete.
    bool complete_ = false;
};

} // namespace larkspin
