/*
 * Sorts failures below HTTP into the application's own error terms. errorForHttpFailure starts
 * from the transfer's kind and turns to urlErrorCodeFor for plain transport failures. The
 * resulting code can then go to isUnreachable, which tells whether another backend address is
 * worth trying. For example, ConnectionRefusedError becomes cannotConnectToHost, and isUnreachable
 * answers true.
 */
#include "sources/youtube/YouTubeError.h"

namespace larkspin {

UrlErrorCode urlErrorCodeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return UrlErrorCode::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
        return UrlErrorCode::cannotConnectToHost;
    case QNetworkReply::TimeoutError:
        return UrlErrorCode::timedOut;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return UrlErrorCode::networkConnectionLost;
    case QNetworkReply::NetworkSessionFailedError:
    // Qt's unknown network error is counted as having no connection, so it too allows a move to
    // the next backend.
    case QNetworkReply::UnknownNetworkError:
        return UrlErrorCode::notConnectedToInternet;
    case QNetworkReply::OperationCanceledError:
        return UrlErrorCode::cancelled;
    // Whatever has no case above becomes other, for which isUnreachable answers false.
    default:
        return UrlErrorCode::other;
    }
}

bool isUnreachable(UrlErrorCode code)
{
    switch (code) {
    case UrlErrorCode::cannotFindHost:
    case UrlErrorCode::cannotConnectToHost:
    case UrlErrorCode::dnsLookupFailed:
    case UrlErrorCode::timedOut:
    case UrlErrorCode::networkConnectionLost:
    case UrlErrorCode::notConnectedToInternet:
        return true;
    // None of these points to an unreachable host. After a cancel, trying another address would go
    // against the caller's stop.
    case UrlErrorCode::cancelled:
    case UrlErrorCode::dataLengthExceedsMaximum:
    case UrlErrorCode::other:
        break;
    }
    return false;
}

YouTubeError errorForHttpFailure(const HttpFailure& failure)
{
    switch (failure.kind) {
    case HttpFailure::Kind::cancelled:
        // A stop has a kind of its own and carries no text; urlCode keeps its default, other.
        return YouTubeError::make(YouTubeError::Kind::cancelled);
    case HttpFailure::Kind::timedOut:
        // This gives the same code as Qt's TimeoutError does, so isUnreachable treats both
        // time-outs alike.
        return YouTubeError::urlLoading(UrlErrorCode::timedOut, QStringLiteral("The request timed out."));
    case HttpFailure::Kind::tooLarge:
        return YouTubeError::urlLoading(UrlErrorCode::dataLengthExceedsMaximum,
                                        QStringLiteral("The answer was larger than allowed."));
    case HttpFailure::Kind::redirectRefused:
        return YouTubeError::urlLoading(UrlErrorCode::other, QStringLiteral("A redirect was refused."));
    case HttpFailure::Kind::notHttp:
        // The short code goes into reason, and description stays empty; the urlLoading cases do
        // the reverse.
        return YouTubeError::make(YouTubeError::Kind::requestFailed, QStringLiteral("invalid_response"));
    case HttpFailure::Kind::transport:
        break;
    }
    // Reached for transport failures: here networkError is read, and the network layer's message
    // is kept as the description.
    return YouTubeError::urlLoading(urlErrorCodeFor(failure.networkError), failure.message);
}

// Without a default label the compiler can warn when a new kind has no name; a value outside the
// enum would come out as "other".
QString YouTubeError::kindName() const
{
    switch (kind) {
    case Kind::authDenied: return QStringLiteral("authDenied");
    case Kind::tokenFailed: return QStringLiteral("tokenFailed");
    case Kind::refreshFailed: return QStringLiteral("refreshFailed");
    case Kind::refreshUnavailable: return QStringLiteral("refreshUnavailable");
    case Kind::configurationMissing: return QStringLiteral("configurationMissing");
    case Kind::timeout: return QStringLiteral("timeout");
    case Kind::betaAccessOnly: return QStringLiteral("betaAccessOnly");
    case Kind::notAuthorized: return QStringLiteral("notAuthorized");
    case Kind::quotaLimited: return QStringLiteral("quotaLimited");
    case Kind::requestFailed: return QStringLiteral("requestFailed");
    case Kind::urlLoading: return QStringLiteral("urlLoading");
    case Kind::cancelled: return QStringLiteral("cancelled");
    case Kind::other: break;
    }
    return QStringLiteral("other");
}

} // namespace larkspin
