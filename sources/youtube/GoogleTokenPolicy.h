#pragma once

#include "sources/youtube/YouTubeError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The pure rules of the Google token side: request bodies, the reading of a
// token answer and the mapping of every failed one.
namespace larkspin::GoogleTokenPolicy {

enum class TokenContext { exchange, refresh };

// A successful answer, from the backend and from Google alike.
struct TokenResponse {
    QString accessToken;
    double expiresIn = 0; // seconds
    std::optional<QString> refreshToken;
    std::optional<QString> idToken;
    std::optional<QString> email;
};

// A failed answer's JSON body: "error" is required.
struct ErrorResponse {
    QString error;
    std::optional<QString> errorDescription;
    std::optional<QString> message;
};

Result<TokenResponse> decodeTokenResponse(const QByteArray& body);
Result<ErrorResponse> decodeErrorResponse(const QByteArray& body);

inline constexpr char exchangePath[] = "/api/oauth/exchange";
inline constexpr char refreshPath[] = "/api/oauth/refresh";

QString unreachableBackendText();
QString missingSecretText();

// "invalid_url", "invalid_response" and "decode_failed" in the context's form.
YouTubeError contextFailure(TokenContext context, const QString& reason);

// A 404 or 405 whose body is not a JSON error: the backend route is missing.
bool isMissingBackendAnswer(int status, const QByteArray& body);
// The line logged for such an answer.
QString missingBackendLine(const QString& firstBaseURL, int status);

// The response rule: a 2xx must be a token answer; anything else is mapped.
YouTubeResult<TokenResponse> readAnswer(int status, const QByteArray& body, TokenContext context);
YouTubeError mapOAuthError(const QByteArray& body, int status, TokenContext context);
QPair<QString, std::optional<QString>> mapTokenError(const QString& error, const std::optional<QString>& description);
bool isBetaAccessError(const QString& error, const std::optional<QString>& description);
// Whether the token request may move on to the next backend address.
bool shouldRetryBackend(const YouTubeError& error);
// The "email" claim of an unverified ID token's payload.
std::optional<QString> emailFromIDToken(const std::optional<QString>& idToken);

// "name=value&..." with every byte but the unreserved ones percent-encoded,
// so "&", "=" and "+" inside a value survive.
QByteArray formBody(const QList<QPair<QString, QString>>& fields);
QByteArray backendExchangeBody(const QString& code, const QString& codeVerifier, const QString& redirectURI);
QByteArray backendRefreshBody(const QString& refreshToken);

// The consent address: the ten items in their order, "prompt" only when no
// refresh token is stored; none when the endpoint is not an address.
std::optional<QUrl> authorizationURL(const QString& endpoint, const QString& clientID, const QString& redirectURI,
                                     const QStringList& scopes, const QString& challenge, const QString& state,
                                     bool askForConsent);

} // namespace larkspin::GoogleTokenPolicy
