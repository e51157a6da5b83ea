#pragma once

#include "platform/CrashClient.h"

// What a crash report may carry: the events it drops and what it strips.
namespace larkspin::CrashEventPolicy {

// None drops the event: a failed web request's status (any 5xx, 429)
// reported as an error is the server's trouble, not the program's. Every
// event sent has no breadcrumbs and no server name, and as its user only the
// per-device application hash of its "app" context, if any.
std::optional<CrashEvent> filter(CrashEvent event);

} // namespace larkspin::CrashEventPolicy
