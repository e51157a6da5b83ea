/*
 * Turns the build's text settings into an ordered list of backend addresses, and sorts failed
 * token refreshes into temporary and lasting ones. The constructor settles the list once, and
 * backendURLs() joins a path to its entries on each call. The refresh policy at the end is
 * independent of the configuration and works from a status and an error code alone.
 */
#include "signin/OAuthConfig.h"

#include "logging/LogService.h"

#include <QHostAddress>

// Build settings; signin/CMakeLists.txt passes the configured values. A build
// without a client identifier simply has Google sign-in unavailable.
#ifndef LARKSPIN_GOOGLE_OAUTH_CLIENT_ID
#define LARKSPIN_GOOGLE_OAUTH_CLIENT_ID ""
#endif
#ifndef LARKSPIN_GOOGLE_OAUTH_BACKEND_BASE_URL
#define LARKSPIN_GOOGLE_OAUTH_BACKEND_BASE_URL ""
#endif
#ifndef LARKSPIN_OAUTH_DEFAULT_BACKEND_URL
#define LARKSPIN_OAUTH_DEFAULT_BACKEND_URL ""
#endif
#ifndef LARKSPIN_OAUTH_FALLBACK_BACKEND_URL
#define LARKSPIN_OAUTH_FALLBACK_BACKEND_URL ""
#endif

namespace larkspin {

namespace {

// Makes an unset build value, which arrives as "", look absent rather than present but empty.
std::optional<QString> optionalText(const char* value)
{
    const QString text = QString::fromUtf8(value);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // Parses numeric addresses only and looks up no names, so any host name other than "localhost"
    // gives a null address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

OAuthConfig::BundleValues OAuthConfig::BundleValues::fromBuild()
{
    return BundleValues{
        optionalText(LARKSPIN_GOOGLE_OAUTH_CLIENT_ID),
        optionalText(LARKSPIN_GOOGLE_OAUTH_BACKEND_BASE_URL),
        QString::fromUtf8(LARKSPIN_OAUTH_DEFAULT_BACKEND_URL),
        QString::fromUtf8(LARKSPIN_OAUTH_FALLBACK_BACKEND_URL),
    };
}

bool OAuthConfig::isAcceptableBackendBaseURL(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // A bare "example.org" parses as a relative path without a host and is refused here.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme(); // QUrl keeps schemes lower-case
    return scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

OAuthConfig::OAuthConfig(BundleValues values) : values_(std::move(values))
{
    QString first = values_.defaultBackendBaseURL;
    // An override of nothing but spaces counts as not set.
    const QString override = values_.backendBaseURL.value_or(QString()).trimmed();
    if (!override.isEmpty()) {
        // Codes, refresh tokens and access tokens travel to this address, so
        // an override must not send them in the clear off this machine.
        if (isAcceptableBackendBaseURL(override)) {
            first = override;
        } else {
            LogService::shared().log(
                QStringLiteral("oauth backend override refused reason=not_https kept=default"),
                QStringLiteral("oauth"));
        }
    }
    // A build without backend addresses has none, rather than empty ones.
    if (!first.isEmpty()) {
        baseURLs_.append(first);
    }
    const QString& fallback = values_.fallbackBackendBaseURL;
    if (!fallback.isEmpty() && !baseURLs_.contains(fallback)) {
        baseURLs_.append(fallback);
    }
}

QList<QUrl> OAuthConfig::backendURLs(QString path) const
{
    if (!path.startsWith(u'/')) {
        path.prepend(u'/');
    }
    QList<QUrl> urls;
    // Each base is a copy, so trimming its slash leaves the stored list unchanged.
    for (QString base : baseURLs_) {
        if (base.endsWith(u'/')) {
            base.chop(1);
        }
        const QUrl url(base + path, QUrl::StrictMode);
        // Skipped entries can make the result shorter than the base list, or empty, so positions
        // in the two need not match.
        if (url.isValid() && !url.isRelative()) {
            urls.append(url);
        }
    }
    return urls;
}

namespace OAuthRefreshFailurePolicy {

const QSet<QString>& transientErrorCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("rate_limited"),
        QStringLiteral("rate_limit_unavailable"),
        QStringLiteral("quota_exceeded"),
        QStringLiteral("configuration_error"),
        QStringLiteral("temporarily_unavailable"),
        QStringLiteral("server_error"),
        QStringLiteral("backend_unreachable"),
    };
    return codes;
}

bool isTransientErrorCode(const QString& errorCode)
{
    // The code is lower-cased before the lookup, so entries in the set must be lower-case to
    // match.
    return transientErrorCodes().contains(errorCode.toLower());
}

bool isTransientFailure(int httpStatus, const QString& errorCode)
{
    // Either the status or the code is enough: 0 with "backend_unreachable" is temporary, while
    // 400 with "invalid_grant" is not.
    return httpStatus == 408 || httpStatus == 429 || httpStatus >= 500 || isTransientErrorCode(errorCode);
}

} // namespace OAuthRefreshFailurePolicy

} // namespace larkspin
