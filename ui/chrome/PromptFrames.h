#pragma once

#include <QObject>

namespace larkspin {

// Frames of the process's Qt Quick windows drawn on the wake-up that asked
// for them. Qt draws a frame a window asked for after 5 ms of idle time for
// the loop to gather events, unless QT_QPA_UPDATE_IDLE_TIME says otherwise:
// a wake-up of its own after every animation tick and wipe pulse. Under the
// software renderer ticks are paced (PacedAnimationDriver) and a frame is
// painted at once, so there the idle time is 0. Qt reads the variable at
// the first request for a frame; made before any window asked for one, this
// sets it (unless the user has) and takes it back once a Qt Quick window's
// first frame is due, so that the programs the app starts keep the user's
// choice. Main thread.
class PromptFrames : public QObject {
    Q_OBJECT
public:
    explicit PromptFrames(QObject* parent = nullptr);
    ~PromptFrames() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeBack();

    bool setHere_ = false;
};

} // namespace larkspin
