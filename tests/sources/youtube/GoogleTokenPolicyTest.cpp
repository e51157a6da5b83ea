/*
 * Checks the rules around Google tokens with tables of inputs and expected results, without a
 * server. A status, a body and the context (exchange or refresh) are read into a token or a typed
 * error; further tables fix which errors make another backend worth trying and which ones mean the
 * app is closed to the user. The rest covers the email inside an id token, the form body and the
 * consent address. The tests share no state, just two helpers that build expected errors and input
 * tokens.
 */
#include "sources/youtube/GoogleTokenPolicy.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace GoogleTokenPolicy;
using ErrorKind = YouTubeError::Kind;

YouTubeError tokenError(ErrorKind kind, std::optional<QString> reason = std::nullopt,
                  std::optional<QString> description = std::nullopt, bool definite = false)
{
    YouTubeError error = YouTubeError::make(kind, std::move(reason), std::move(description));
    error.definiteRefusal = definite;
    return error;
}

// Apart from the beta refusal, the context shapes the error. An exchange keeps the code as the
// reason and the text as the description; a refresh has one reason, the text if there is one, else
// the code. A refresh also tells refreshUnavailable (408, 503, rate_limited) from refreshFailed,
// and the status wins: invalid_grant under 503 counts as unavailable.
TEST(GoogleTokenPolicy, AnswersMapAsTheTablesSay)
{
    const QString unreachable = unreachableBackendText();
    // What this page means depends on the status: 404 and 405 make it a missing backend, 200 an
    // answer that fails to decode.
    const QByteArray html = "<html>Welcome to the hotel</html>";
    const auto ex = TokenContext::exchange;
    const auto re = TokenContext::refresh;
    const struct {
        const char* name;
        int status;
        QByteArray body;
        TokenContext context;
        YouTubeError error;
    } cases[] = {
        {"404 page, exchange", 404, html, ex, tokenError(ErrorKind::tokenFailed, QStringLiteral("backend_not_deployed"), unreachable)},
        {"405 page, refresh", 405, html, re, tokenError(ErrorKind::refreshUnavailable, unreachable)},
        {"502 no body, refresh", 502, {}, re, tokenError(ErrorKind::refreshUnavailable, QStringLiteral("http_502"))},
        {"408 no body, refresh", 408, {}, re, tokenError(ErrorKind::refreshUnavailable, QStringLiteral("http_408"))},
        {"401 no body, refresh: not a definite refusal", 401, {}, re, tokenError(ErrorKind::refreshFailed, QStringLiteral("http_401"))},
        {"401 no body, exchange", 401, {}, ex, tokenError(ErrorKind::tokenFailed, QStringLiteral("http_401"))},
        {"400 invalid_grant, refresh", 400, R"({"error":"invalid_grant","error_description":"Token has been revoked."})",
         re, tokenError(ErrorKind::refreshFailed, QStringLiteral("Token has been revoked."), std::nullopt, true)},
        {"400 invalid_grant without text", 400, R"({"error":"invalid_grant"})", re,
         tokenError(ErrorKind::refreshFailed, QStringLiteral("invalid_grant"), std::nullopt, true)},
        {"400 rate_limited, refresh", 400, R"({"error":"rate_limited"})", re,
         tokenError(ErrorKind::refreshUnavailable, QStringLiteral("rate_limited"))},
        {"400 transient code in capitals", 400, R"({"error":"SERVER_ERROR","message":"later"})", re,
         tokenError(ErrorKind::refreshUnavailable, QStringLiteral("later"))},
        {"503 any JSON error, refresh", 503, R"({"error":"invalid_grant"})", re,
         tokenError(ErrorKind::refreshUnavailable, QStringLiteral("invalid_grant"))},
        {"JSON error, exchange keeps code and description", 400,
         R"({"error":"invalid_grant","error_description":"Bad code"})", ex,
         tokenError(ErrorKind::tokenFailed, QStringLiteral("invalid_grant"), QStringLiteral("Bad code"))},
        {"message stands in for a description", 400, R"({"error":"x","message":"m"})", ex,
         tokenError(ErrorKind::tokenFailed, QStringLiteral("x"), QStringLiteral("m"))},
        {"testing mode, exchange", 403, R"({"error":"access_denied","error_description":"The App Is In Testing"})",
         ex, tokenError(ErrorKind::betaAccessOnly)},
        {"testing mode, refresh", 400, R"({"error":"beta_access_only"})", re, tokenError(ErrorKind::betaAccessOnly)},
        {"missing secret, exchange", 500,
         R"({"error":"server_error","error_description":"client_secret is missing."})", ex,
         tokenError(ErrorKind::tokenFailed, QStringLiteral("invalid_client"), missingSecretText())},
        {"missing secret, refresh (temporary status)", 500,
         R"({"error":"server_error","error_description":"client_secret is missing."})", re,
         tokenError(ErrorKind::refreshUnavailable, missingSecretText())},
        {"JSON without error code is no error body", 400, R"({"message":"m"})", re,
         tokenError(ErrorKind::refreshFailed, QStringLiteral("http_400"))},
        {"2xx HTML, refresh: decode_failed, not definite", 200, html, re,
         tokenError(ErrorKind::refreshFailed, QStringLiteral("decode_failed"))},
        {"2xx without expires_in, exchange", 200, R"({"access_token":"a"})", ex,
         tokenError(ErrorKind::tokenFailed, QStringLiteral("decode_failed"))},
        {"2xx expires_in as text", 200, R"({"access_token":"a","expires_in":"3600"})", re,
         tokenError(ErrorKind::refreshFailed, QStringLiteral("decode_failed"))},
        {"2xx expires_in out of range", 200, R"({"access_token":"a","expires_in":1e300})", re,
         tokenError(ErrorKind::refreshFailed, QStringLiteral("decode_failed"))},
        {"no HTTP status", 0, {}, ex, tokenError(ErrorKind::tokenFailed, QStringLiteral("invalid_response"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const YouTubeResult<TokenResponse> read = readAnswer(c.status, c.body, c.context);
        // Has to stop on a success, since error() may be read only when there is no value. ASSERT
        // leaves the whole test, so later rows are then not run.
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.error) << read.error().kindName().toStdString() << " "
                                         << read.error().reason.value_or(QString()).toStdString();
    }

    // An explicit null refresh_token reads as absent, and the unknown field extra does not fail
    // the decode.
    const YouTubeResult<TokenResponse> ok =
        readAnswer(200, R"({"access_token":"a","expires_in":3599,"refresh_token":null,"id_token":"x.y","extra":[1]})",
                   TokenContext::refresh);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->accessToken, QStringLiteral("a"));
    EXPECT_EQ(ok->expiresIn, 3599);
    EXPECT_FALSE(ok->refreshToken);
    EXPECT_EQ(ok->idToken, QStringLiteral("x.y"));

    // A missing backend takes both signs, the status and a body without a JSON error: a 404 with
    // an error code comes from a backend that is there.
    EXPECT_TRUE(isMissingBackendAnswer(404, html));
    EXPECT_FALSE(isMissingBackendAnswer(404, R"({"error":"not_found"})"));
    EXPECT_FALSE(isMissingBackendAnswer(500, html));
}

TEST(GoogleTokenPolicy, BetaRefusalSecretMappingAndRetries)
{
    // beta_access_only is enough alone but must match in case. access_denied needs a telling
    // phrase in its description, found anywhere and in any case; without one it is a plain
    // refusal.
    const struct {
        QString error;
        std::optional<QString> description;
        bool beta;
    } beta[] = {
        {QStringLiteral("beta_access_only"), std::nullopt, true},
        {QStringLiteral("BETA_ACCESS_ONLY"), std::nullopt, false},
        {QStringLiteral("access_denied"), QStringLiteral("Add a Test User first"), true},
        {QStringLiteral("access_denied"), QStringLiteral("You are NOT AUTHORIZED"), true},
        {QStringLiteral("access_denied"), QStringLiteral("Access blocked: app"), true},
        {QStringLiteral("access_denied"), QStringLiteral("beta access ended"), true},
        {QStringLiteral("access_denied"), QStringLiteral("The user said no"), false},
        {QStringLiteral("access_denied"), std::nullopt, false},
    };
    for (const auto& c : beta) {
        EXPECT_EQ(isBetaAccessError(c.error, c.description), c.beta) << c.description.value_or(c.error).toStdString();
    }

    // The phrase is found in any case, and a hit replaces both halves: x becomes invalid_client
    // and the server's text gives way to the fixed one. Without it the pair passes through
    // unchanged.
    EXPECT_EQ(mapTokenError(QStringLiteral("x"), QStringLiteral("The CLIENT_SECRET IS MISSING here")),
              qMakePair(QStringLiteral("invalid_client"), std::optional<QString>(missingSecretText())));
    EXPECT_EQ(mapTokenError(QStringLiteral("x"), std::nullopt), qMakePair(QStringLiteral("x"), std::optional<QString>()));

    // Another backend is worth trying when this one could not be reached or lacks the route, not
    // when it answered with http_500. The kind counts too: the unreachable text under
    // refreshUnavailable gives no retry, and that is the error a 405 page yields on a refresh.
    const struct {
        YouTubeError error;
        bool retry;
    } retries[] = {
        {YouTubeError::urlLoading(UrlErrorCode::cannotConnectToHost, {}), true},
        {YouTubeError::urlLoading(UrlErrorCode::timedOut, {}), true},
        {YouTubeError::urlLoading(UrlErrorCode::notConnectedToInternet, {}), true},
        {YouTubeError::urlLoading(UrlErrorCode::cancelled, {}), false},
        {YouTubeError::urlLoading(UrlErrorCode::other, {}), false},
        {tokenError(ErrorKind::tokenFailed, QStringLiteral("backend_not_deployed")), true},
        {tokenError(ErrorKind::tokenFailed, QStringLiteral("http_405")), true},
        {tokenError(ErrorKind::tokenFailed, QStringLiteral("http_500")), false},
        {tokenError(ErrorKind::refreshFailed, QStringLiteral("OAuth Backend Endpoint Unavailable at x")), true},
        {tokenError(ErrorKind::refreshFailed, QStringLiteral("HTTP_404")), true},
        {tokenError(ErrorKind::refreshFailed), false},
        {tokenError(ErrorKind::refreshUnavailable, unreachableBackendText()), false},
        {tokenError(ErrorKind::tokenFailed, QStringLiteral("decode_failed")), false},
    };
    for (const auto& c : retries) {
        EXPECT_EQ(GoogleTokenPolicy::shouldRetryBackend(c.error), c.retry)
            << c.error.kindName().toStdString() << " " << c.error.reason.value_or(QString()).toStdString();
    }
}

// Makes a three-part token in which just the payload varies. The last part is the plain text sig,
// so a reader that checked signatures would reject it. Trailing = signs are left out, as in real
// JWTs, so the decoder has to accept lengths that are not a multiple of four.
QString idToken(const QByteArray& payload)
{
    return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.%1.sig")
        .arg(QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

TEST(GoogleTokenPolicy, EmailClaimOfAnUnverifiedIdToken)
{
    // The first three payloads are 18, 19 and 20 bytes long and encode to 24, 26 and 27
    // characters, which covers the remainders 0, 2 and 3 modulo four. In the fourth, > ends a
    // group of three bytes, so its low six bits, 62, become '-' where plain base64 has '+'.
    const struct {
        std::optional<QString> token;
        std::optional<QString> email;
    } cases[] = {
        {idToken(R"({"email":"a@b.co"})"), QStringLiteral("a@b.co")},   // length 4n+2 before padding
        {idToken(R"({"email":"ab@b.co"})"), QStringLiteral("ab@b.co")}, // 4n+3
        {idToken(R"({"email":"abc@b.co"})"), QStringLiteral("abc@b.co")},
        {idToken(R"({"email":"\u00e9\u00ff?>"})"), QString::fromUtf8("\u00e9\u00ff?>")}, // '-' and '_' in base64url
        {idToken(R"({"email":7})"), std::nullopt},
        {idToken(R"(["email"])"), std::nullopt},
        {idToken("not json"), std::nullopt},
        {QStringLiteral("a.!!!.c"), std::nullopt},
        {QStringLiteral("..only-one.."), std::nullopt},
        {QStringLiteral("nodots"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token.value_or(QStringLiteral("<none>")).toStdString());
        // Comparing optionals tells a missing email from an empty one: unusable tokens must give
        // no value.
        EXPECT_EQ(emailFromIDToken(c.token), c.email);
    }
}

TEST(GoogleTokenPolicy, FormValuesAndTheConsentAddressKeepReservedCharacters)
{
    // Left bare, & would start a new field and + would be read back as a space. So + becomes %2B
    // and the space %20, and the fields keep the order given.
    EXPECT_EQ(formBody({{QStringLiteral("refresh_token"), QStringLiteral("1//a+b&c=d/e f")},
                        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}}),
              QByteArray("refresh_token=1%2F%2Fa%2Bb%26c%3Dd%2Fe%20f&grant_type=refresh_token"));

    const QStringList scopes{QStringLiteral("openid"), QStringLiteral("email"),
                             QStringLiteral("https://www.googleapis.com/auth/youtube.readonly")};
    for (bool consent : {false, true}) {
        const std::optional<QUrl> url = authorizationURL(
            QStringLiteral("https://accounts.example/o/oauth2/v2/auth"), QStringLiteral("id+1.apps"),
            QStringLiteral("http://127.0.0.1:5000/oauth2callback"), scopes, QStringLiteral("chal"),
            QStringLiteral("st-_"), consent);
        ASSERT_TRUE(url);
        // Taken fully encoded, because a decoded query would hide whether + and / were escaped.
        const QString query = url->query(QUrl::FullyEncoded);
        QStringList names;
        for (const auto& [name, value] : QUrlQuery(query).queryItems()) {
            names << name;
        }
        QStringList expected{"response_type", "client_id", "redirect_uri", "scope", "code_challenge",
                             "code_challenge_method", "access_type", "include_granted_scopes", "state"};
        if (consent) {
            expected << QStringLiteral("prompt");
        }
        // Lists compare in order, so this fixes the sequence of the parameters and rules out
        // repeated ones; consent may add just the last.
        EXPECT_EQ(names, expected);
        EXPECT_TRUE(query.contains(
            QLatin1String("scope=openid%20email%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fyoutube.readonly")))
            << query.toStdString();
        EXPECT_TRUE(query.contains(QLatin1String("client_id=id%2B1.apps")));
        EXPECT_EQ(query.endsWith(QLatin1String("&prompt=consent")), consent);
    }
    // A base that is not an address gives no value, so the caller gets nothing to open.
    EXPECT_FALSE(authorizationURL(QStringLiteral("not an address"), {}, {}, scopes, {}, {}, true));
}

} // namespace
} // namespace larkspin
