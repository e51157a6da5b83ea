/*
 * Builds the requests of an OAuth sign-in and sorts the answers to them into a TokenResponse or a
 * classified YouTubeError. An answer enters through readAnswer: a 2xx body goes to
 * decodeTokenResponse, other statuses go to mapOAuthError, which reads the body with
 * decodeErrorResponse. shouldRetryBackend later judges such an error by its kind and its reason
 * string, so the reason strings form a contract between these functions. No state is kept between
 * calls, and nothing here sends a request itself.
 */
#include "sources/youtube/GoogleTokenPolicy.h"

#include "signin/OAuthConfig.h"
#include "core/json/ObjectReader.h"

#include <QJsonDocument>
#include <cmath>
#include <QJsonObject>

namespace larkspin::GoogleTokenPolicy {

namespace {

using Kind = YouTubeError::Kind;

// Statuses that may pass by themselves: 408, 429 and everything from 500 up. During a refresh they
// lead to refreshUnavailable instead of refreshFailed, so a 503 does not read as a lost grant.
bool isTemporaryStatus(int status) { return status == 408 || status == 429 || status >= 500; }

} // namespace

Result<TokenResponse> decodeTokenResponse(const QByteArray& body)
{
    Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    JsonRead::ObjectReader reader(*object, QStringLiteral("Token answer"));
    TokenResponse out;
    // The reader collects problems while the fields are read, and ok() is asked once after the
    // last one. Until that check passes, the values in out must not be used.
    out.accessToken = reader.requiredText("access_token");
    out.expiresIn = reader.requiredNumber("expires_in");
    out.refreshToken = reader.optionalText("refresh_token");
    out.idToken = reader.optionalText("id_token");
    out.email = reader.optionalText("email");
    if (!reader.ok()) {
        return tl::unexpected(reader.error());
    }
    // A lifetime must be a real span of time; anything else would make an
    // expiry in the distant past or future.
    if (!std::isfinite(out.expiresIn) || out.expiresIn < 0 || out.expiresIn > 31'536'000) {
        return fail(QString(JsonRead::kDecodingError), QStringLiteral("Token answer \"expires_in\": out of range."));
    }
    return out;
}

Result<ErrorResponse> decodeErrorResponse(const QByteArray& body)
{
    Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    JsonRead::ObjectReader reader(*object, QStringLiteral("Error answer"));
    ErrorResponse out;
    out.error = reader.requiredText("error");
    out.errorDescription = reader.optionalText("error_description");
    out.message = reader.optionalText("message");
    if (!reader.ok()) {
        return tl::unexpected(reader.error());
    }
    return out;
}

QString unreachableBackendText()
{
    return QStringLiteral("Couldn\u2019t reach the sign-in service. Please try again in a few minutes.");
}

QString missingSecretText()
{
    return QStringLiteral(
        "Backend OAuth client secret is missing. Set GOOGLE_OAUTH_CLIENT_SECRET in the backend environment.");
}

// Gives one reason the error kind that fits the running operation: refreshFailed for a refresh,
// tokenFailed otherwise. It leaves definiteRefusal alone; only mapOAuthError sets that flag here,
// after a server's worded refusal.
YouTubeError contextFailure(TokenContext context, const QString& reason)
{
    return context == TokenContext::refresh ? YouTubeError::make(Kind::refreshFailed, reason)
                                            : YouTubeError::make(Kind::tokenFailed, reason);
}

bool isMissingBackendAnswer(int status, const QByteArray& body)
{
    // The body decides: a 404 that carries a readable "error" text comes from a route that exists
    // and answered, so it does not count as missing.
    return (status == 404 || status == 405) && !decodeErrorResponse(body);
}

QString missingBackendLine(const QString& firstBaseURL, int status)
{
    return QStringLiteral("OAuth backend endpoint unavailable at %1 (HTTP %2). Deploy /api/oauth/exchange and "
                          "/api/oauth/refresh (POST) or update GOOGLE_OAUTH_BACKEND_BASE_URL.")
        .arg(firstBaseURL)
        .arg(status);
}

YouTubeResult<TokenResponse> readAnswer(int status, const QByteArray& body, TokenContext context)
{
    // Zero or a negative number is not an HTTP status, so the body is not looked at.
    if (status <= 0) {
        return failWith(contextFailure(context, QStringLiteral("invalid_response")));
    }
    // Redirects count as failures too: a 302 goes to mapOAuthError like a 400.
    if (status < 200 || status > 299) {
        return failWith(mapOAuthError(body, status, context));
    }
    Result<TokenResponse> token = decodeTokenResponse(body);
    if (!token) {
        return failWith(contextFailure(context, QStringLiteral("decode_failed")));
    }
    return *token;
}

// Classifies a failed answer in steps whose order matters: unreadable bodies are judged by status
// alone, then beta access is tested, then the context decides. An exchange ends as tokenFailed
// unless it is a beta refusal; a refresh is split into temporary and final failures.
YouTubeError mapOAuthError(const QByteArray& body, int status, TokenContext context)
{
    const Result<ErrorResponse> decoded = decodeErrorResponse(body);
    if (!decoded) {
        if (status == 404 || status == 405) {
            return context == TokenContext::refresh
                       ? YouTubeError::make(Kind::refreshUnavailable, unreachableBackendText())
                       : YouTubeError::make(Kind::tokenFailed, QStringLiteral("backend_not_deployed"),
                                            unreachableBackendText());
        }
        const QString reason = QStringLiteral("http_%1").arg(status);
        if (context == TokenContext::exchange) {
            return YouTubeError::make(Kind::tokenFailed, reason);
        }
        // A refresh answered with an unreadable 502 becomes refreshUnavailable with "http_502"; an
        // unreadable 400 becomes refreshFailed with "http_400", without the definiteRefusal mark.
        return YouTubeError::make(isTemporaryStatus(status) ? Kind::refreshUnavailable : Kind::refreshFailed, reason);
    }
    // "error_description" wins; "message" is used only when the former is absent.
    const std::optional<QString> description =
        decoded->errorDescription ? decoded->errorDescription : decoded->message;
    // Tested before the context split, so a beta refusal has the same kind for exchange and
    // refresh.
    if (isBetaAccessError(decoded->error, description)) {
        return YouTubeError::make(Kind::betaAccessOnly);
    }
    const auto [reason, text] = mapTokenError(decoded->error, description);
    if (context == TokenContext::exchange) {
        return YouTubeError::make(Kind::tokenFailed, reason, text);
    }
    // A refresh error has room for one text here, so the description is preferred and the bare
    // code fills in when there is none.
    const QString payload = text.value_or(reason);
    // Either sign is enough: a 503 with any error code is temporary, and so is a 400 whose code
    // the refresh policy lists as transient.
    if (isTemporaryStatus(status) || OAuthRefreshFailurePolicy::isTransientErrorCode(decoded->error)) {
        return YouTubeError::make(Kind::refreshUnavailable, payload);
    }
    // The server said no in words: the grant is gone.
    YouTubeError refused = YouTubeError::make(Kind::refreshFailed, payload);
    refused.definiteRefusal = true;
    return refused;
}

QPair<QString, std::optional<QString>> mapTokenError(const QString& error, const std::optional<QString>& description)
{
    // Recognised by its wording, whatever code came with it; the code is replaced by
    // "invalid_client" and the text by setup advice.
    if (description.value_or(QString()).toLower().contains(QLatin1String("client_secret is missing"))) {
        return {QStringLiteral("invalid_client"), missingSecretText()};
    }
    return {error, description};
}

bool isBetaAccessError(const QString& error, const std::optional<QString>& description)
{
    if (error == QLatin1String("beta_access_only")) {
        return true;
    }
    if (!description) {
        return false;
    }
    const QString lower = description->toLower();
    // The phrases must stay lower case, because they are searched for in the lowered description:
    // "Access blocked: ..." matches "access blocked".
    for (const char* phrase : {"test user", "not authorized", "access blocked", "app is in testing", "beta access"}) {
        if (lower.contains(QLatin1String(phrase))) {
            return true;
        }
    }
    return false;
}

bool shouldRetryBackend(const YouTubeError& error)
{
    switch (error.kind) {
    case Kind::urlLoading:
        return isUnreachable(error.urlCode);
    case Kind::tokenFailed: {
        const QString reason = error.reason.value_or(QString());
        // These are the exact reasons mapOAuthError can give an exchange for a missing route;
        // rewording one there without changing it here would end the failover.
        return reason == QLatin1String("backend_not_deployed") || reason == QLatin1String("http_404")
               || reason == QLatin1String("http_405");
    }
    case Kind::refreshFailed: {
        const QString text = error.reason.value_or(QString()).toLower();
        return text.contains(QLatin1String("backend endpoint unavailable")) || text == QLatin1String("http_404")
               || text == QLatin1String("http_405");
    }
    default:
        return false;
    }
}

std::optional<QString> emailFromIDToken(const std::optional<QString>& idToken)
{
    if (!idToken || idToken->isEmpty()) {
        return std::nullopt;
    }
    const QStringList pieces = idToken->split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    QString payload = pieces[1];
    // A token's payload is base64url without padding, while the decoder is used with the standard
    // alphabet. So "-" and "_" are swapped back, and "=" is added up to a multiple of four: 10
    // characters get two, making 12.
    payload.replace(u'-', u'+').replace(u'_', u'/');
    while (payload.size() % 4 != 0) {
        payload.append(u'=');
    }
    // Aborting on errors turns a damaged payload into no email; the default would skip bad
    // characters and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue email = document.object().value(QLatin1String("email"));
    return email.isString() ? std::optional<QString>(email.toString()) : std::nullopt;
}

QByteArray formBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        // The separator goes before each pair but the first, so the fields a=1 and b="x y" give
        // "a=1&b=x%20y", and an empty list gives an empty body.
        if (!out.isEmpty()) {
            out += '&';
        }
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QByteArray backendExchangeBody(const QString& code, const QString& codeVerifier, const QString& redirectURI)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), code},
                                     {QStringLiteral("codeVerifier"), codeVerifier},
                                     {QStringLiteral("redirectURI"), redirectURI}})
        .toJson(QJsonDocument::Compact);
}

QByteArray backendRefreshBody(const QString& refreshToken)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("refreshToken"), refreshToken}}).toJson(QJsonDocument::Compact);
}

std::optional<QUrl> authorizationURL(const QString& endpoint, const QString& clientID, const QString& redirectURI,
                                     const QStringList& scopes, const QString& challenge, const QString& state,
                                     bool askForConsent)
{
    QUrl url(endpoint, QUrl::StrictMode);
    // An absolute address without a host, such as a "mailto:" one, is valid to QUrl, hence the
    // separate host test.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return std::nullopt;
    }
    QList<QPair<QString, QString>> items{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("scope"), scopes.join(u' ')},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("include_granted_scopes"), QStringLiteral("true")},
        {QStringLiteral("state"), state},
    };
    if (askForConsent) {
        items.append({QStringLiteral("prompt"), QStringLiteral("consent")});
    }
    // setQuery replaces any query the endpoint already had. The items are percent-encoded by
    // formBody, so the text is plain ASCII, and strict mode takes it without repairing it.
    url.setQuery(QString::fromLatin1(formBody(items)), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

} // namespace larkspin::GoogleTokenPolicy
