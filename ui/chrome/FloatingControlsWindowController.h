#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QPointer>

#include "core/async/Clock.h"
#include "ui/chrome/FloatingControlsModel.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

namespace larkspin {

class FloatingRowParent;
class FloatingRowWindow;

// The floating controls row of the artwork layout: decides when its window
// hangs under the player panel, when its content shows, and when it fades
// after the pointer has left. Its timers run on the injected clock, and only
// while attached or waiting for the panel to show. Main thread.
class FloatingControlsWindowController : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Clock& clock;
        // Makes the row's window, once, on the first attach.
        std::function<std::unique_ptr<FloatingRowWindow>(FloatingControlsWindowController&)> makeWindow;
        // The pointer, in bottom-left screen coordinates.
        std::function<QPointF()> pointer;
        Log log;
    };

    // A hidden parent is looked at this often, this many times.
    static constexpr Clock::Duration parentPollInterval{80};
    static constexpr int parentPolls = 20;
    // A freshly attached row shows this long.
    static constexpr double firstShowSeconds = 4;
    // The shortest wait before a due hide looks at the pointer again.
    static constexpr Clock::Duration pointerRecheck{100};

    explicit FloatingControlsWindowController(Services services, QObject* parent = nullptr);
    ~FloatingControlsWindowController() override;

    FloatingControlsModel& model() { return model_; }
    // None before the first attach.
    FloatingRowWindow* window() const { return window_.get(); }

    // Hangs the row under `parent`; true when it hangs there after the call.
    // A hidden parent is waited for (parentPolls × parentPollInterval).
    bool attach(FloatingRowParent& parent);
    // Takes the row away; nothing it had pending runs afterwards.
    Q_INVOKABLE void detach();
    // Fades the content in, and drops a pending hide.
    Q_INVOKABLE void show();
    // Fades the content out after `seconds`, unless the pointer is then near
    // the panel or the row, when it asks again after the same delay. A delay
    // that is negative or not a number counts as none.
    Q_INVOKABLE void scheduleHide(double seconds);

    bool isWaitingForParent() const { return parentPoll_.isActive(); }
    bool isHidePending() const { return hideTimer_.isActive(); }

private:
    void waitFor(FloatingRowParent& parent);
    void pollParent(const QPointer<FloatingRowParent>& parent, int test);
    void observe(FloatingRowParent& parent);
    void stopObserving();
    void hideIfAway(Clock::Duration delay);
    bool pointerNear() const;
    void log(const QString& message) const;

    Services s_;
    FloatingControlsModel model_;
    std::unique_ptr<FloatingRowWindow> window_;
    QPointer<FloatingRowParent> parent_;
    std::vector<QMetaObject::Connection> parentObservers_;
    Clock::TimerHandle hideTimer_;
    Clock::TimerHandle parentPoll_;
};

} // namespace larkspin
