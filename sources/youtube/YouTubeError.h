#pragma once

#include "core/async/Result.h"
#include "net/HttpTransfer.h"

#include <QNetworkReply>
#include <QString>

#include <optional>

namespace larkspin {

// What went wrong below HTTP, in the terms the failover and the refusal rules
// speak: the codes a request may move on to the next backend after, and the
// few others that matter.
enum class UrlErrorCode {
    cannotFindHost,
    cannotConnectToHost,
    dnsLookupFailed,
    timedOut,
    networkConnectionLost,
    notConnectedToInternet,
    cancelled,
    dataLengthExceedsMaximum,
    other,
};

// The one mapping from Qt's network codes.
UrlErrorCode urlErrorCodeFor(QNetworkReply::NetworkError error);

// The codes after which the next backend address is worth a try: the host or
// the network could not be reached, or did not answer in time.
bool isUnreachable(UrlErrorCode code);

// Every failure of the Google sign-in and the YouTube catalogue. The first
// group is the sign-in's (tokens and the browser redirect), the second the
// catalogue requests', then what comes from below HTTP.
struct YouTubeError {
    enum class Kind {
        // Sign-in and tokens.
        authDenied,           // reason, description
        tokenFailed,          // reason, description
        refreshFailed,        // text (in reason)
        refreshUnavailable,   // text (in reason)
        configurationMissing, // no client id
        timeout,              // the sign-in's wait ran out
        betaAccessOnly,       // the project admits only its test users
        // Catalogue requests.
        notAuthorized,        // reason: the server's message, if any
        quotaLimited,         // reason: a line fit to show
        requestFailed,        // reason: a short code or the server's message
        // Below HTTP, passed on unchanged.
        urlLoading,           // urlCode, description: the network layer's text
        cancelled,            // the caller stopped the task
        other,                // description: e.g. the keychain's message
    };

    Kind kind = Kind::other;
    std::optional<QString> reason;
    std::optional<QString> description;
    UrlErrorCode urlCode = UrlErrorCode::other;
    // A refresh the server refused for good ("invalid_grant" and the like),
    // or one with no refresh token at all: only then is the stored grant
    // given up. A refresh that failed for any other reason keeps it.
    bool definiteRefusal = false;

    bool operator==(const YouTubeError&) const = default;

    static YouTubeError make(Kind kind, std::optional<QString> reason = std::nullopt,
                             std::optional<QString> description = std::nullopt)
    {
        return YouTubeError{kind, std::move(reason), std::move(description)};
    }
    static YouTubeError urlLoading(UrlErrorCode code, QString description)
    {
        YouTubeError error{Kind::urlLoading, std::nullopt, std::move(description)};
        error.urlCode = code;
        return error;
    }

    // The kind's name ("refreshFailed") for logs; never a token.
    QString kindName() const;
};

// A transfer that ended without an HTTP answer, in these terms: the network
// layer's code, a time-out, a body past the cap, or the caller's stop. An
// answer without a status is the caller's to word ("invalid_response").
YouTubeError errorForHttpFailure(const HttpFailure& failure);

template <typename T>
using YouTubeResult = tl::expected<T, YouTubeError>;

inline tl::unexpected<YouTubeError> failWith(YouTubeError error) { return tl::unexpected(std::move(error)); }

} // namespace larkspin
