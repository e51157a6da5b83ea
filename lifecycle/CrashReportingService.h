#pragma once

#include <QString>

#include <functional>

namespace larkspin {

class CrashClient;
class SettingsStore;

// Starts the crash-reporting client once at launch, when the user allows it
// and the build names an endpoint, configured to send nothing personal and
// to filter every event (CrashEventPolicy). Nothing else talks to the
// client but the post-crash note. Main thread.
class CrashReportingService {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        CrashClient& client;
        // The build's endpoint setting, untrimmed.
        QString endpoint;
        // The previous run crashed; any thread.
        std::function<void(const QString& eventId)> crashedLastRun;
        LogFunction log;
    };

    // LARKSPIN_CRASH_REPORT_ENDPOINT.
    static QString endpointOfThisBuild();

    explicit CrashReportingService(Services services);

    // The switch takes effect at the next launch: a running client is never
    // stopped, a later start never made.
    void startIfEnabled(const SettingsStore& settings);
    // Whether the crash-reports switch can change anything: the build names
    // an endpoint and the system has the client.
    bool canReport() const;

private:
    Services s_;
    bool tried_ = false;
};

} // namespace larkspin
