/*
 * Holds the note and address while they are edited, then ends once, through send or skip. Both go
 * through finish, which logs the outcome if a log function was given and emits finished().
 */
#include "ui/setup/CrashFeedbackNote.h"

#include "platform/CrashClient.h"
#include "ui/setup/CrashFeedbackPolicy.h"

namespace larkspin {

CrashFeedbackNote::CrashFeedbackNote(QString eventId, CrashClient& client, LogFunction log, QObject* parent)
    : QObject(parent), eventId_(std::move(eventId)), client_(client), log_(std::move(log))
{
}

void CrashFeedbackNote::setNote(const QString& note)
{
    if (note_ != note) {
        note_ = note;
        emit changed();
    }
}

void CrashFeedbackNote::setEmail(const QString& email)
{
    if (email_ != email) {
        email_ = email;
        emit changed();
    }
}

bool CrashFeedbackNote::canSend() const
{
    return CrashFeedbackPolicy::canSend(note_, email_);
}

void CrashFeedbackNote::send()
{
    if (finished_) {
        return;
    }
    const auto feedback = CrashFeedbackPolicy::feedback(note_, email_, eventId_);
    // Having no feedback to send still ends the note, so the dialog closes all the same.
    if (!feedback) {
        finish(QStringLiteral("crash feedback empty; nothing sent"));
        return;
    }
    // Fire and forget: its delivery is the client's.
    client_.captureFeedback(*feedback);
    finish(QStringLiteral("crash feedback sent for event ") + eventId_);
}

void CrashFeedbackNote::skip()
{
    if (!finished_) {
        finish(QStringLiteral("crash feedback skipped"));
    }
}

void CrashFeedbackNote::finish(const QString& line)
{
    // Set before the log and the signal, so a skip() caused by the dialog closing on finished()
    // does nothing.
    finished_ = true;
    if (log_) {
        log_(line, QStringLiteral("crash"));
    }
    emit finished();
}

} // namespace larkspin
