#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"

#include <QPointer>
#include <QString>

#include <functional>

class QQmlEngine;
class QQuickWindow;

namespace larkspin {

class CrashClient;
class CrashFeedbackNote;

// After a crash of the previous run: a dialog shortly after launch asks what
// the user was doing (and, if they want a reply, their address) and attaches
// the note to the crash event. Main thread, except scheduleAfterCrash.
class CrashFeedbackPrompt : public QObject {
    Q_OBJECT
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // The dialog waits this long after the client reports the crash.
    static constexpr Clock::Duration delay{2500};

    struct Services {
        Clock& clock;
        CrashClient& client;
        // The engine the dialog loads in, with the view types registered;
        // asked only when the dialog opens.
        std::function<QQmlEngine&()> engine;
        LogFunction log;
    };

    explicit CrashFeedbackPrompt(Services services, QObject* parent = nullptr);
    ~CrashFeedbackPrompt() override;

    // The client's crashed-on-last-run handler; any thread.
    void scheduleAfterCrash(const QString& eventId);

    // While the dialog is open.
    CrashFeedbackNote* note() const;
    QQuickWindow* window() const;

private:
    void present(const QString& eventId);
    void dismiss();

    Services s_;
    Clock::TimerHandle timer_;
    // The note belongs to its window.
    QPointer<CrashFeedbackNote> note_;
    QPointer<QQuickWindow> window_;
};

} // namespace larkspin
