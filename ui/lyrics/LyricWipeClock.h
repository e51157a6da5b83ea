#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"

namespace larkspin {

class LyricsEngine;

// The frame pulse of every wipe text over one engine: ticks from the injected
// clock at most 30 times a second, only while the engine's sync clock runs
// (playing, no advertisement) and something on screen watches. A stopped
// clock sends nothing, so a paused wipe stands still at its last frame.
class LyricWipeClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    // 1/30 s rounded up: never more than 30 frames a second.
    static constexpr Clock::Duration frameInterval{34};

    LyricWipeClock(LyricsEngine& engine, Clock& clock, QObject* parent = nullptr);

    bool running() const { return running_; }
    int watchers() const { return watchers_; }
    // The sung share of the active line now, 0 to 1.
    Q_INVOKABLE double progress() const;
    // Counted: every watch() is matched by one unwatch().
    Q_INVOKABLE void watch();
    Q_INVOKABLE void unwatch();

signals:
    void runningChanged();
    void frame();

private:
    void update();
    void schedule();

    LyricsEngine& engine_;
    Clock& clock_;
    int watchers_ = 0;
    bool running_ = false;
    Clock::TimerHandle next_;
};

} // namespace larkspin
