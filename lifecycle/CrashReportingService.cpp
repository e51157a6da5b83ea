/*
 * Starts the crash client at most once per object, and only when the user's setting is on and the
 * endpoint is not blank. The client gets CrashEventPolicy::filter as its hook for outgoing events.
 */
#include "lifecycle/CrashReportingService.h"

#include "platform/CrashClient.h"
#include "lifecycle/CrashEventPolicy.h"
#include "settings/SettingsStore.h"

namespace larkspin {

QString CrashReportingService::endpointOfThisBuild()
{
    return QString::fromUtf8(LARKSPIN_CRASH_REPORT_ENDPOINT);
}

CrashReportingService::CrashReportingService(Services services) : s_(std::move(services)) {}

bool CrashReportingService::canReport() const
{
    // Tells whether reporting is possible at all; the user's setting plays no part here.
    return !s_.endpoint.trimmed().isEmpty() && s_.client.exists();
}

void CrashReportingService::startIfEnabled(const SettingsStore& settings)
{
    if (tried_) {
        return;
    }
    // Set before the checks, so the first call decides: turning the setting on later, or a failed
    // start, brings no second try.
    tried_ = true;
    const QString endpoint = s_.endpoint.trimmed();
    if (!settings.crashReportsEnabled() || endpoint.isEmpty()) {
        return;
    }
    CrashClientOptions options;
    options.endpoint = endpoint;
    options.environment = QStringLiteral("production");
    options.sendDefaultPersonalData = false;
    options.tracesSampleRate = 0;
    options.automaticSessionTracking = false;
    options.watchdogTerminationTracking = true;
    options.tracePropagationTargets = {};
    options.captureFailedRequests = false;
    options.crashedLastRun = s_.crashedLastRun;
    options.beforeSend = &CrashEventPolicy::filter;
    const Result<void> done = s_.client.start(options);
    // A failed start is logged and goes no further.
    if (!done && s_.log) {
        s_.log(QStringLiteral("crash reporting not started: ") + done.error().message, QStringLiteral("crash"));
    }
}

} // namespace larkspin
