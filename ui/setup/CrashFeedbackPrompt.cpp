/*
 * Shows a QML dialog some time after a crash is reported and closes it once its note finishes.
 * scheduleAfterCrash defers to a later turn and starts a timer, the timer calls present, and the
 * note's finished signal leads to dismiss.
 */
#include "ui/setup/CrashFeedbackPrompt.h"

#include "core/async/NextTurn.h"
#include "ui/setup/CrashFeedbackNote.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace larkspin {

namespace {
const QUrl dialogUrl(QStringLiteral("qrc:/qt/qml/Larkspin/CrashFeedbackDialog.qml"));
}

CrashFeedbackPrompt::CrashFeedbackPrompt(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services))
{
}

CrashFeedbackPrompt::~CrashFeedbackPrompt()
{
    delete window_.data();
}

CrashFeedbackNote* CrashFeedbackPrompt::note() const
{
    return note_;
}

QQuickWindow* CrashFeedbackPrompt::window() const
{
    return window_;
}

void CrashFeedbackPrompt::scheduleAfterCrash(const QString& eventId)
{
    onNextTurn(this, [this, eventId] {
        timer_ = s_.clock.after(delay, [this, eventId] { present(eventId); });
    });
}

void CrashFeedbackPrompt::present(const QString& eventId)
{
    // A second report leaves an open dialog alone.
    if (window_) {
        return;
    }
    auto note = std::make_unique<CrashFeedbackNote>(eventId, s_.client, s_.log);
    QQmlComponent component(&s_.engine(), dialogUrl);
    // Qt 6.4 crashes creating a component that failed to load.
    QObject* made = component.isReady()
                        ? component.createWithInitialProperties({{QStringLiteral("note"), QVariant::fromValue(note.get())}})
                        : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        delete made;
        if (s_.log) {
            s_.log(QStringLiteral("crash feedback dialog did not load: ") + component.errorString(),
                   QStringLiteral("crash"));
        }
        return;
    }
    // The window becomes the owner before release gives the note up; on the failure path above the
    // unique_ptr still frees it.
    note->setParent(window);
    note_ = note.release();
    window_ = window;
    // Deferred, so the note is not torn down inside its own signal.
    connect(note_, &CrashFeedbackNote::finished, this, [this] { onNextTurn(this, [this] { dismiss(); }); });
    window->show();
    window->raise();
    window->requestActivate();
}

void CrashFeedbackPrompt::dismiss()
{
    if (window_) {
        window_->close();
        window_->deleteLater();
    }
    // deleteLater leaves the window alive for now; clearing lets present open another at once.
    window_.clear();
}

} // namespace larkspin
