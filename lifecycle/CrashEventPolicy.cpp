/*
 * Takes one crash event by value and hands back either nothing or the same event with its
 * identifying fields rewritten.
 */
#include "lifecycle/CrashEventPolicy.h"

#include <QJsonObject>

namespace larkspin::CrashEventPolicy {

std::optional<CrashEvent> filter(CrashEvent event)
{
    const QString type = event.exceptionType.value_or(QString());
    const QString value = event.exceptionValue.value_or(QString());
    // These are substring tests: "status code: 5" also matches 503, and a type containing
    // HTTPClientError is dropped whatever its status.
    if (type.contains(u"HTTPClientError") || value.contains(u"status code: 5") || value.contains(u"status code: 429")) {
        return std::nullopt;
    }
    const QJsonValue hash = event.appContext.isObject() ? event.appContext.toObject().value(u"device_app_hash")
                                                        : QJsonValue(QJsonValue::Undefined);
    // A missing, empty or non-string hash clears any user ID the event arrived with.
    if (hash.isString() && !hash.toString().isEmpty()) {
        event.userId = hash.toString();
    } else {
        event.userId.reset();
    }
    event.breadcrumbs.clear();
    event.serverName.reset();
    return event;
}

} // namespace larkspin::CrashEventPolicy
