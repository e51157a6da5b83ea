#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "ui/notch/NotchFullScreenPolicy.h"
#include "ui/notch/NotchScreen.h"

#include <QMetaObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace larkspin {

class ScreenWindows;

// Follows the pointer while asked to: calls back on the main thread with each
// new position (Qt global coordinates).
class PointerWatching {
public:
    virtual ~PointerWatching() = default;
    virtual void start(std::function<void()> moved) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    virtual QPointF location() const = 0;
};

// Whether something full screen covers the notch screen, and so whether the
// notch should step aside. Reads the window manager's window list (the same
// one the desktop lyrics' stage watcher reads) when the others' windows
// change (ScreenWindows::othersChanged), the workspace or the screens do,
// re-checks 0.8 s and 3.0 s after each trigger, and calls onChange whenever
// the kind or the verdict changes. Main thread.
class NotchFullScreenWatcher : public QObject {
    Q_OBJECT
public:
    using Kind = NotchFullScreenPolicy::Kind;

    struct Services {
        Clock& clock;
        ScreenWindows* windows = nullptr;  // none: nothing is ever full screen
        qint64 ownPID = 0;                 // this process's windows never count
        PointerWatching* pointer = nullptr;
        // Where a desktop has a process that draws full-screen workspaces'
        // backdrops; none here.
        std::function<std::optional<qint64>()> backdropPID;
        // Whether the desktop keeps its top panel over full-screen windows.
        std::function<bool()> menuBarStaysInFullScreen;
        std::function<void(const QString& message)> log;
    };

    explicit NotchFullScreenWatcher(Services services, QObject* parent = nullptr);
    ~NotchFullScreenWatcher() override;

    // Set by the owner.
    std::function<bool()> isEnabled = [] { return true; };
    std::function<std::optional<NotchScreen>()> screen = [] { return std::optional<NotchScreen>(); };
    std::function<std::optional<QRectF>()> bandFrame = [] { return std::optional<QRectF>(); };
    std::function<void()> onChange = [] {};

    void start();
    void stop();
    void refresh();

    bool hidesNotch() const;
    Kind kind() const { return kind_; }
    bool menuBarRevealed() const { return menuBarRevealed_; }
    bool menuBarStays() const { return menuBarStays_; }
    bool running() const { return running_; }

    static const char* kindName(Kind kind);

private:
    void trigger();
    void watchScreen(QScreen* screen);
    void evaluate(bool settle);
    Kind currentKind() const;
    void startWatchingPointer();
    void stopWatchingPointer();
    void pointerMoved();
    void updateReveal();
    void log(const QString& message) const;

    Services s_;
    Kind kind_ = Kind::none;
    bool menuBarRevealed_ = false;
    bool menuBarStays_ = false;
    bool running_ = false;
    // A burst of triggers in one turn is one evaluation.
    bool triggered_ = false;
    Clock::TimerHandle firstRecheck_;
    Clock::TimerHandle lastRecheck_;
    QList<QMetaObject::Connection> connections_;
    // What the triggers are delivered to: disconnected and gone first, so
    // nothing lands on a stopped or dying watcher.
    std::unique_ptr<QObject> receiver_;
};

} // namespace larkspin
