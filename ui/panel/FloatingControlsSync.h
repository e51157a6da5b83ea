#pragma once

#include <QObject>
#include <QPointer>

namespace larkspin {

class FloatingControlsWindowController;
class FloatingRowParent;
class MiniPlayerModel;

// Keeps the floating controls row in step with the player panel: while the
// artwork layout shows the player page with the search pane closed it fills
// the row's model from the player model (the settled play state, the
// transport's lock, the source button's values, the five actions) and hangs
// the row under the panel's window once that is known; in every other state
// it takes the row away. In the artwork layout the pointer over the panel
// shows the row and its leaving fades the row a second later. Main thread;
// the player model and the row's controller outlive it.
class FloatingControlsSync : public QObject {
    Q_OBJECT
public:
    static constexpr double hideAfterLeaving = 1.0;

    FloatingControlsSync(MiniPlayerModel& player, FloatingControlsWindowController& row, QObject* parent = nullptr);

    // The window the panel shows in; the row hangs under it.
    void setPlayerWindow(FloatingRowParent* window);
    void syncFloatingControls();

private:
    void followPointer();

    MiniPlayerModel& player_;
    FloatingControlsWindowController& row_;
    QPointer<FloatingRowParent> playerWindow_;
    bool pointerInside_ = false;
};

} // namespace larkspin
