#pragma once

#include "platform/CrashClient.h"

#include <QString>

#include <optional>

// The post-crash note's rules: when it can be sent and what is sent.
namespace larkspin::CrashFeedbackPolicy {

inline constexpr const char* noDescription = "(no description given)";
// Feedback from the program's own form, not the service's widget.
inline constexpr const char* source = "custom";

// Something to send: the note or the address, trimmed, is not empty.
bool canSend(const QString& note, const QString& email);
// The feedback for the crash event; none when both are blank. An address
// alone is sent with noDescription as the note.
std::optional<CrashFeedback> feedback(const QString& note, const QString& email, const QString& eventId);

} // namespace larkspin::CrashFeedbackPolicy
