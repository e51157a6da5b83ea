/*
 * Turns the raw text of the post-crash form into a feedback record, trimming both fields first so
 * that whitespace alone counts as blank.
 */
#include "ui/setup/CrashFeedbackPolicy.h"

namespace larkspin::CrashFeedbackPolicy {

bool canSend(const QString& note, const QString& email)
{
    return !note.trimmed().isEmpty() || !email.trimmed().isEmpty();
}

std::optional<CrashFeedback> feedback(const QString& note, const QString& email, const QString& eventId)
{
    const QString message = note.trimmed();
    const QString address = email.trimmed();
    // The same test as canSend, so a caller that skipped that check still gets nothing.
    if (message.isEmpty() && address.isEmpty()) {
        return std::nullopt;
    }
    CrashFeedback made;
    made.message = message.isEmpty() ? QString::fromUtf8(noDescription) : message;
    made.email = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
    made.source = QString::fromUtf8(source);
    made.eventId = eventId;
    return made;
}

} // namespace larkspin::CrashFeedbackPolicy
