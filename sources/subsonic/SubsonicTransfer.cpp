/*
 * Sets the limits of a Subsonic request and sorts its outcome into a body or one of the client's
 * error kinds. The order of the checks in toResult() matters, because one network error can mean
 * different things: the transfer's own verdicts come first, then certificate trouble, then
 * timeouts, and what is left becomes a general network error.
 */
#include "sources/subsonic/SubsonicTransfer.h"

#include "sources/subsonic/SubsonicHostPolicy.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"

namespace larkspin::SubsonicTransfer {

using Kind = SubsonicClientError::Kind;

HttpOptions options(qint64 maxBytes, int limitMs)
{
    HttpOptions options;
    options.limits = HttpLimits{maxBytes, std::chrono::milliseconds(limitMs), std::chrono::milliseconds(limitMs)};
    options.bodyOnlyOnSuccess = true;
    return options;
}

SubsonicResult<QByteArray> toResult(HttpResult result, const QUrl& url, const SubsonicTrustCoordinator* trust)
{
    if (result) {
        if (result->status < 200 || result->status >= 300) {
            return subsonicFail(SubsonicClientError::status(result->status));
        }
        return std::move(result->body);
    }
    const HttpFailure& failure = result.error();
    switch (failure.kind) {
    case HttpFailure::Kind::cancelled:
        return subsonicFail(Kind::cancelled);
    case HttpFailure::Kind::timedOut:
        return subsonicFail(Kind::timedOut);
    case HttpFailure::Kind::tooLarge:
        return subsonicFail(Kind::responseTooLarge);
    // These kinds have no error of their own here; the network error below decides.
    case HttpFailure::Kind::redirectRefused:
    case HttpFailure::Kind::notHttp:
    case HttpFailure::Kind::transport:
        break;
    }
    const QNetworkReply::NetworkError error = failure.networkError;
    if (error == QNetworkReply::SslHandshakeFailedError) {
        return subsonicFail(Kind::certificateNotTrusted);
    }
    // Has to come before the timeout check, which would claim the same cancellation. Both sides
    // are compared as host keys, the form in which evaluate() passes the host to the prompt, and
    // an empty key never matches.
    if (error == QNetworkReply::OperationCanceledError && trust) {
        const std::optional<SubsonicCertificatePrompt> prompt = trust->storedPrompt();
        const QString host = SubsonicHostPolicy::hostKey(url.host());
        if (prompt && !host.isEmpty() && prompt->host == host) {
            return subsonicFail(Kind::certificateNotTrusted);
        }
    }
    // The session's inactivity limit ends a reply as "cancelled"; the
    // transfer's own stops are reported above, so a cancellation here is
    // that limit.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        return subsonicFail(Kind::timedOut);
    }
    return subsonicFail(SubsonicClientError::network(static_cast<int>(error), failure.message));
}

} // namespace larkspin::SubsonicTransfer
