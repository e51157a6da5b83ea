/*
 * Builds the object paths on which a caller finds its portal requests and sessions; both kinds
 * share one layout and differ in a single path element.
 */
#include "platform/linux/PortalHandlePolicy.h"

namespace larkspin::PortalHandlePolicy {

namespace {

QString handlePath(const char* kind, const QString& uniqueName, const QString& token)
{
    // The colon goes and dots become underscores, since neither may stand in an object path:
    // ":1.42" gives "1_42".
    QString sender = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/") + QLatin1String(kind) + QLatin1Char('/') + sender
           + QLatin1Char('/') + token;
}

} // namespace

QString requestPath(const QString& uniqueName, const QString& handleToken)
{
    return handlePath("request", uniqueName, handleToken);
}

QString sessionPath(const QString& uniqueName, const QString& sessionToken)
{
    return handlePath("session", uniqueName, sessionToken);
}

} // namespace larkspin::PortalHandlePolicy
