/*
 * Runs one GET and translates its outcome into this namespace's error codes. The address is
 * checked before anything is sent, and the same rule is handed to the transfer as a callback for
 * redirects. An answer with any HTTP status, 404 included, comes back as a Reply; only a failed
 * transfer becomes an error.
 */
#include "artwork/ArtworkHttp.h"

#include "net/HttpTransfer.h"

namespace larkspin::ArtworkHttp {

bool isAllowedUrl(const QUrl& url, const QStringList& plainHttpHosts)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    // The port plays no part: a listed host may be reached over http on whichever port the address
    // names.
    return scheme == QLatin1String("http")
        && plainHttpHosts.contains(url.host(), Qt::CaseInsensitive);
}

QCoro::Task<Result<Reply>> get(QNetworkAccessManager& network, Clock& clock, QNetworkRequest request,
                               Limits limits, std::stop_token stop)
{
    const QUrl url = request.url();
    // isAllowedUrl() would refuse such an address too; testing it here first gives it kInvalidUrl
    // instead of kInsecureUrl.
    if (!url.isValid() || url.host().isEmpty()) {
        co_return fail(QString::fromLatin1(kInvalidUrl), QStringLiteral("Not a valid address."));
    }
    if (!isAllowedUrl(url, limits.plainHttpHosts)) {
        co_return fail(QString::fromLatin1(kInsecureUrl),
                       QStringLiteral("Only secure (https) addresses are fetched."));
    }
    HttpOptions options;
    // The one timeout fills both time limits of the transfer.
    options.limits = HttpLimits{limits.maxBytes, limits.timeout, limits.timeout};
    // Every hop of a redirect must pass the same address rule.
    options.allowRedirect = [hosts = limits.plainHttpHosts](const QUrl& to) { return isAllowedUrl(to, hosts); };
    request.setMaximumRedirectsAllowed(5);
    // No cookies for an outside catalogue: none sent, none kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    HttpResult reply = co_await Http::get(network, std::move(request), clock, stop, std::move(options));
    if (reply) {
        co_return Reply{reply->status, std::move(reply->body)};
    }
    switch (reply.error().kind) {
    case HttpFailure::Kind::cancelled:
        co_return fail(QString::fromLatin1(kCancelled), QStringLiteral("Cancelled."));
    case HttpFailure::Kind::timedOut:
        co_return fail(QString::fromLatin1(kTimeout), QStringLiteral("The request timed out."));
    case HttpFailure::Kind::tooLarge:
        co_return fail(QString::fromLatin1(kTooLarge), QStringLiteral("The answer was too large."));
    case HttpFailure::Kind::redirectRefused:
        // The same code as for a refused first address, so callers need not tell the two apart.
        co_return fail(QString::fromLatin1(kInsecureUrl),
                       QStringLiteral("Only secure (https) addresses are fetched."));
    case HttpFailure::Kind::notHttp:
    case HttpFailure::Kind::transport:
        // These have no code of their own and leave the switch for kNetwork, which keeps the
        // transfer's own message.
        break;
    }
    co_return fail(QString::fromLatin1(kNetwork), reply.error().message);
}

} // namespace larkspin::ArtworkHttp
