#pragma once

#include "core/async/Clock.h"
#include "desktoplyrics/DesktopStageWatching.h"
#include "platform/LoginSession.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace larkspin {

class DesktopScreenList;
class ScreenSaverState;
class ScreenWindows;
class SerialQueue;
class SleepWake;

// The desktop-lyrics controller's eyes on the desktop: sleep of the screens
// and the system, the login session and its lock, display reconfigurations,
// and per display whether something shows full screen and how much of the
// stage's text other windows hide. The window list is read and measured on a
// serial queue, one look at a time; a look's result counts only if no
// newer look or stop() came in between. Main thread only.
class DesktopStageWatcher final : public DesktopStageWatching {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // Everything must outlive the watcher, which waits for the queue's jobs
    // (that read the window list) when it goes.
    struct Inputs {
        Clock& clock;
        ScreenWindows& windows; // list() is called off the main thread
        DesktopScreenList& screens;
        LoginSession& session;
        ScreenSaverState& screenSaver;
        SleepWake& sleepWake;
        SerialQueue& queue; // where the window list is read and measured
        qint64 ownPID = 0; // this process: its windows (the stages) never count
        LogFunction log;
    };

    enum class Reconfiguration { begin, end };

    explicit DesktopStageWatcher(Inputs inputs);
    ~DesktopStageWatcher() override;

    void start() override;
    void stop() override;
    DesktopLyricsStageRules::SessionFacts sessionFacts() const override;
    DisplayFacts displayFacts(std::uint32_t displayID) const override;
    bool reconfiguring() const override { return reconfiguring_; }
    // Starts a look now; when one is still being measured, another follows
    // it instead, and the one under way no longer counts.
    void look() override;

    // One phase of a display reconfiguration, as often as there are
    // displays: the stages go at a begin and come back 1.5 s after the first
    // end, or 5 s after the last begin when no end comes.
    void displaysReconfiguring(Reconfiguration phase);

private:
    struct Measured;

    void log(const QString& message) const;
    void lookAndSettle();
    void measureOnQueue(quint64 generation);
    void finishLook(const Measured& measured, quint64 generation);
    void armFallback(Clock::Duration after);
    void finishReconfiguring();
    void sessionChanged(const LoginSession::Facts& facts);
    // The screens' or the system's sleep (what: "screens", "system").
    void sleepChanged(bool& asleepNow, bool asleep, const QString& what);

    Inputs in_;
    bool running_ = false;
    bool screensAsleep_ = false;
    bool systemAsleep_ = false;
    bool reconfiguring_ = false;
    bool reconfigurationEndSeen_ = false;
    bool notifiedLocked_ = false;
    bool notifiedOnConsole_ = true;
    QHash<std::uint32_t, DisplayFacts> looked_;
    quint64 lookGeneration_ = 0;
    bool lookInFlight_ = false;
    bool lookAgain_ = false;
    Clock::TimerHandle settle_;
    Clock::TimerHandle reconfigurationFallback_;
    QList<QMetaObject::Connection> connections_;
    // What the inputs' signals and the looks' results are delivered to; it
    // goes first, so nothing lands on a watcher being destroyed.
    QObject receiver_;
};

} // namespace larkspin
