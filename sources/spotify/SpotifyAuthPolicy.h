#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// The pure rules of the Spotify sign-in: the authorize address, the token
// request's form, the token endpoint's answers and the callback's query.
namespace larkspin::SpotifyAuthPolicy {

inline constexpr char redirectURI[] = "larkspin://spotify-callback";
// The failure codes; the text of an Error carries the provider's word or a
// short code, never a sentence (the library store words what users see).
inline constexpr char authDenied[] = "auth_denied";
inline constexpr char tokenFailed[] = "token_failed";
inline constexpr char transient[] = "transient";
inline constexpr char missingClientID[] = "missing_client_id";
inline constexpr char stateMismatch[] = "state_mismatch";
inline constexpr char reconnectRequired[] = "reconnect_required";

// A token answer above this is not one.
inline constexpr qint64 tokenBodyCap = 64 * 1024;
// The longest lifetime taken from an answer: a year.
inline constexpr double maxExpiresInSeconds = 365.0 * 24 * 3600;

// The accounts service's origin, a build setting (LARKSPIN_SPOTIFY_ACCOUNTS_URL).
QUrl accountsOrigin();

// Tokens travel only to an https origin, or to plain http on this machine
// (tests).
bool isAllowedOrigin(const QUrl& origin);

// The browser's address: response_type, client_id, redirect_uri, scope,
// code_challenge_method, code_challenge, state, in that order.
QUrl authorizeURL(const QUrl& accountsOrigin, const QString& clientID, const QString& challenge, const QString& state);

// "name=value" pairs joined by "&", every value byte other than an ASCII
// letter or digit percent-encoded.
QByteArray formBody(const QList<QPair<QString, QString>>& parameters);

struct TokenResponse {
    QString accessToken;
    // Seconds, clamped to 0 .. maxExpiresInSeconds.
    double expiresIn = 0;
    std::optional<QString> refreshToken;
};

// The token endpoint's answer by status and body: a 2xx with a token
// (tokenFailed "decode_failed" otherwise); a refusal whose error is
// "invalid_grant" (reconnectRequired); another refusal with its
// error_description, else its error (tokenFailed); a refusal without a
// readable error body (tokenFailed "http_<status>").
Result<TokenResponse> tokenAnswer(int status, const QByteArray& body);

// The callback's query item: the first of that name with a value; none when
// absent or given without a value.
std::optional<QString> callbackItem(const QUrl& callback, const QString& name);

} // namespace larkspin::SpotifyAuthPolicy
