/*
 * Checks the parts of the Spotify sign-in that need no network: building the authorize address,
 * deciding which origins may receive tokens, encoding the form, reading the token answer and
 * reading the callback address. Each function is called with plain values and its result compared,
 * so the tests need no set-up and can run in any order. Together they follow a sign-in from the
 * address opened in the browser to the tokens or the error that comes back.
 */
#include "sources/spotify/SpotifyAuthPolicy.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SpotifyAuthPolicy;

TEST(SpotifyAuthPolicy, AuthorizeAddressHasItsItemsInOrder)
{
    // The client id holds a space, a plus and an ampersand on purpose. If the ampersand went out
    // unescaped it would split the item in two, and the decoded list below would no longer match.
    const QUrl url = authorizeURL(QUrl(QStringLiteral("https://accounts.example")), QStringLiteral("my id+&"),
                                  QStringLiteral("CHALLENGE"), QStringLiteral("STATE"));
    EXPECT_EQ(url.path(), QStringLiteral("/authorize"));
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), QStringLiteral("my id+&")},
        {QStringLiteral("redirect_uri"), QStringLiteral("larkspin://spotify-callback")},
        {QStringLiteral("scope"),
         QStringLiteral("playlist-read-private playlist-read-collaborative user-library-read user-library-modify")},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("code_challenge"), QStringLiteral("CHALLENGE")},
        {QStringLiteral("state"), QStringLiteral("STATE")},
    };
    // Comparing whole lists checks the order and also that no further item was added.
    EXPECT_EQ(items, expected);
}

TEST(SpotifyAuthPolicy, TokensGoOnlyToHttpsOrThisMachine)
{
    struct Case {
        const char* origin;
        bool allowed;
    };
    // Plain http passes only for the three loopback forms, whatever the port. A user name and
    // password in the address refuse it even with https, and ftp is refused even on loopback.
    const Case cases[] = {
        {"https://accounts.spotify.com", true}, {"http://127.0.0.1:8080", true}, {"http://localhost:1", true},
        {"http://[::1]:9", true},               {"http://accounts.spotify.com", false},
        {"https://user:pw@accounts.spotify.com", false}, {"ftp://127.0.0.1", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAllowedOrigin(QUrl(QString::fromLatin1(c.origin))), c.allowed) << c.origin;
    }
    EXPECT_EQ(accountsOrigin().scheme(), QStringLiteral("https"));
}

TEST(SpotifyAuthPolicy, FormEscapesAllButLettersAndDigits)
{
    // Only values are escaped: the underscore in the name grant_type stays, while the one in
    // authorization_code becomes %5F. A space becomes %20 rather than a plus, and "ü" is escaped
    // as its two UTF-8 bytes, C3 and BC.
    EXPECT_EQ(formBody({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                        {QStringLiteral("redirect_uri"), QStringLiteral("larkspin://spotify-callback")},
                        {QStringLiteral("code"), QStringLiteral("a-b.c_d~e f+ü")}}),
              QByteArray("grant_type=authorization%5Fcode&redirect_uri=larkspin%3A%2F%2Fspotify%2Dcallback"
                         "&code=a%2Db%2Ec%5Fd%7Ee%20f%2B%C3%BC"));
}

TEST(SpotifyAuthPolicy, TokenAnswers)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        // When set, the row expects a refusal, and the two fields below are not looked at.
        std::optional<Error> error;
        double expiresIn = 0;
        std::optional<QString> refresh = std::nullopt;
    };
    const auto err = [](const char* code, const char* text) {
        return std::optional<Error>(Error{QString::fromLatin1(code), QString::fromLatin1(text)});
    };
    // A 200 answer needs a non-empty access token and a lifetime given as a number; otherwise it
    // is decode_failed. The lifetime is clamped, so -5 gives 0 and 1e300 gives
    // maxExpiresInSeconds. For other statuses invalid_grant alone asks for a new sign-in. The rest
    // take their message from error_description, then from error, then from the status, as in
    // "http_500".
    const Case cases[] = {
        {"good", 200, R"({"access_token":"A","expires_in":3600,"refresh_token":"R"})", std::nullopt, 3600,
         QStringLiteral("R")},
        {"no refresh token", 200, R"({"access_token":"A","expires_in":3600})", std::nullopt, 3600},
        {"negative lifetime", 200, R"({"access_token":"A","expires_in":-5})", std::nullopt, 0},
        {"huge lifetime", 200, R"({"access_token":"A","expires_in":1e300})", std::nullopt, maxExpiresInSeconds},
        {"lifetime as text", 200, R"({"access_token":"A","expires_in":"3600"})", err(tokenFailed, "decode_failed")},
        {"no lifetime", 200, R"({"access_token":"A"})", err(tokenFailed, "decode_failed")},
        {"empty token", 200, R"({"access_token":"","expires_in":1})", err(tokenFailed, "decode_failed")},
        {"HTML with 200", 200, "<html>hello</html>", err(tokenFailed, "decode_failed")},
        {"refused grant", 400, R"({"error":"invalid_grant","error_description":"Refresh token revoked"})",
         err(reconnectRequired, "")},
        {"other refusal", 400, R"({"error":"invalid_client","error_description":"Invalid client"})",
         err(tokenFailed, "Invalid client")},
        {"only an error", 400, R"({"error":"invalid_request"})", err(tokenFailed, "invalid_request")},
        {"HTML with 500", 500, "<html>oops</html>", err(tokenFailed, "http_500")},
        {"empty error body", 400, "{}", err(tokenFailed, "http_400")},
    };
    for (const Case& c : cases) {
        const Result<TokenResponse> r = tokenAnswer(c.status, c.body);
        if (c.error) {
            ASSERT_FALSE(r) << c.name;
            EXPECT_EQ(r.error(), *c.error) << c.name;
            // A refused answer holds no token, so the reads below must be skipped.
            continue;
        }
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->accessToken, QStringLiteral("A")) << c.name;
        EXPECT_DOUBLE_EQ(r->expiresIn, c.expiresIn) << c.name;
        // A missing refresh token must come out as nullopt and not as an empty string, so that the
        // two cases stay distinct.
        EXPECT_EQ(r->refreshToken, c.refresh) << c.name;
    }
}

TEST(SpotifyAuthPolicy, CallbackItemsFirstWithAValueCounts)
{
    // An item with an empty value, or with no equals sign, counts as absent. Of two codes the
    // first wins. The value %20 is decoded to a single space, which is not trimmed and so counts
    // as a value.
    const QUrl url(QStringLiteral("larkspin://spotify-callback?state=&code=one&code=two&error&x=%20"));
    EXPECT_EQ(callbackItem(url, QStringLiteral("state")), std::nullopt);
    EXPECT_EQ(callbackItem(url, QStringLiteral("code")), std::optional<QString>(QStringLiteral("one")));
    EXPECT_EQ(callbackItem(url, QStringLiteral("error")), std::nullopt);
    EXPECT_EQ(callbackItem(url, QStringLiteral("x")), std::optional<QString>(QStringLiteral(" ")));
    EXPECT_EQ(callbackItem(url, QStringLiteral("missing")), std::nullopt);
}

} // namespace
} // namespace larkspin
