/*
 * Gives the scrobbling clients a common user agent, address check and transfer limits. The
 * functions keep no state, and a blank version is replaced in one place, which the user agent goes
 * through too.
 */
#include "scrobbling/ScrobbleServicePolicy.h"

#include <QHostAddress>

namespace larkspin::ScrobbleServicePolicy {

QString version(const QString& applicationVersion)
{
    const QString v = applicationVersion.trimmed();
    return v.isEmpty() ? QStringLiteral("1") : v;
}

QString userAgent(const QString& v)
{
    return QStringLiteral("Larkspin/%1 (Linux)").arg(version(v));
}

bool isAllowedAddress(const QUrl& address)
{
    if (!address.isValid() || address.host().isEmpty()) {
        return false;
    }
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    // QHostAddress parses literal addresses and resolves no names, so "localhost" has to be
    // compared as text.
    const QHostAddress host(address.host());
    return scheme == QLatin1String("http") && (host.isLoopback() || address.host() == QLatin1String("localhost"));
}

HttpLimits limits()
{
    HttpLimits limits;
    limits.maxBytes = 1024 * 1024;
    limits.idleTimeout = Clock::Duration(15'000);
    limits.totalTimeout = Clock::Duration(60'000);
    return limits;
}

} // namespace larkspin::ScrobbleServicePolicy
