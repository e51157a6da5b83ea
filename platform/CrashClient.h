#pragma once

#include "core/async/Result.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

// What the before-send filter sees of an outgoing crash or error event and
// may change. Fields the client's event lacks stay empty.
struct CrashEvent {
    // The first exception's type and value; none without an exception or
    // without the field.
    std::optional<QString> exceptionType;
    std::optional<QString> exceptionValue;
    // The "app" context as the client holds it: undefined when absent, and
    // not necessarily an object.
    QJsonValue appContext = QJsonValue(QJsonValue::Undefined);
    // The user's identifier; none: no user.
    std::optional<QString> userId;
    QStringList breadcrumbs;
    std::optional<QString> serverName;
};

struct CrashClientOptions {
    QString endpoint;
    QString environment;
    bool sendDefaultPersonalData = false;
    double tracesSampleRate = 0;
    bool automaticSessionTracking = false;
    bool watchdogTerminationTracking = false;
    // Hosts whose requests carry tracing headers.
    QStringList tracePropagationTargets;
    bool captureFailedRequests = false;
    // The previous run crashed; with that crash's event identifier. Any thread.
    std::function<void(const QString& eventId)> crashedLastRun;
    // Every event before it leaves, on the client's sending thread; none drops it.
    std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend;
};

// A note from the user, attached to the event it belongs to.
struct CrashFeedback {
    QString message;
    std::optional<QString> name;
    std::optional<QString> email;
    QString source;
    QString eventId;
};

// A crash- and error-reporting service's client library.
class CrashClient {
public:
    virtual ~CrashClient() = default;

    // Whether this system has the client library at all.
    virtual bool exists() const = 0;
    // At most once per run.
    virtual Result<void> start(const CrashClientOptions& options) = 0;
    // Fire and forget.
    virtual void captureFeedback(const CrashFeedback& feedback) = 0;
};

} // namespace larkspin
