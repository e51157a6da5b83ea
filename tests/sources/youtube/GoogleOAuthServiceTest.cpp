/*
 * Drives the Google OAuth service through sign-in, token refresh, failover and sign-out, with
 * loopback servers in the place of the backend and Google, a fake keychain and a clock moved by
 * hand. A sign-in opens a consent page in the fake browser, takes the redirect on a loopback port,
 * and trades the code for tokens at the backend or at Google. The refresh token goes to the
 * keychain, while the access token is served from memory. makeService has to run before oauth is
 * used, and a second call within a test starts a new service on the same store and servers.
 */
#include "signin/KeychainStore.h"
#include "signin/PKCE.h"
#include "tests/sources/youtube/GoogleWorld.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/TempAppFolders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::jsonReply;
using test::Pending;
using test::tokenAnswer;
using ErrorKind = YouTubeError::Kind;

const QString kRefreshAccount = QStringLiteral("google_refresh_token");

// Fixture that joins the fake Google surroundings to a keychain held in memory, which tests can
// fill and inspect behind the service's back.
class GoogleOAuthServiceTest : public test::TempAppFolders, protected test::GoogleWorld {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        KeychainStore::setBackend(keychain);
    }
    void TearDown() override
    {
        // The service goes first, so that it is never left running without the keychain it was
        // built with.
        oauth.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // Writes straight to the fake keychain, so a test can start from a grant that no sign-in
    // produced, even an empty one.
    void storeGrant(const QByteArray& refreshToken) { keychain->put(store.service(), kRefreshAccount, refreshToken); }
    std::optional<QByteArray> storedGrant() const { return keychain->item(store.service(), kRefreshAccount); }

    // The sign-in has to be started before the consent is answered, because the redirect address
    // is read from the page it opens. The answer is then delivered to that address and the result
    // awaited.
    YouTubeResult<StoredOAuthToken> signInWith(const QString& redirectQuery)
    {
        Pending<YouTubeResult<StoredOAuthToken>> signIn(oauth->signIn());
        EXPECT_EQ(answerConsent(redirectQuery), QString());
        EXPECT_TRUE(signIn.finish());
        // A sign-in that never finished has no result; a default error is returned then, so the
        // caller fails on its own checks instead of reading an empty optional.
        return signIn.result.value_or(failWith(YouTubeError{}));
    }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
};

// Builds a token in the three-part JWT shape. The middle part alone carries data, as base64url
// without padding; the letters around it just fill the places of header and signature.
QString idTokenFor(const char* email)
{
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("email"), QLatin1String(email)}}).toJson();
    return QStringLiteral("h.%1.s").arg(
        QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

TEST_F(GoogleOAuthServiceTest, SignsInEndToEndThroughTheBackendOrGoogle)
{
    // Same sign-in on both routes: with a backend address the code is exchanged there, and with an
    // empty list it goes to Google's token endpoint.
    for (const bool viaBackend : {true, false}) {
        SCOPED_TRACE(viaBackend ? "backend" : "google");
        // The second round needs a keychain without the first round's grant, or the consent page
        // would lack its prompt item.
        keychain = std::make_shared<test::FakeKeychainBackend>();
        KeychainStore::setBackend(keychain);
        store.clear();
        // Makes value(0) below mean this round's page.
        browser.opened.clear();
        // The +, & and = have a meaning in form encoding, so the token shows whether it gets to
        // the keychain unaltered.
        QJsonObject answer = QJsonDocument::fromJson(tokenAnswer("access-1", QStringLiteral("1//refresh+&="))).object();
        answer.insert(QStringLiteral("id_token"), idTokenFor("user@example.com"));
        const QByteArray body = QJsonDocument(answer).toJson();
        backend.on(QStringLiteral("/api/oauth/exchange"), jsonReply(200, body));
        google.on(QStringLiteral("/token"), jsonReply(200, body));
        makeService(viaBackend ? QStringList{backendBase()} : QStringList{});

        // The code is percent-encoded in the redirect and has to be decoded once: 4/code%2Bplus
        // arrives on the token side as 4/code+plus.
        const YouTubeResult<StoredOAuthToken> token = signInWith(QStringLiteral("code=4/code%2Bplus"));
        ASSERT_TRUE(token.has_value()) << token.error().kindName().toStdString();
        EXPECT_EQ(token->accessToken, QStringLiteral("access-1"));
        EXPECT_EQ(token->refreshToken, QStringLiteral("1//refresh+&="));
        EXPECT_EQ(token->email, QStringLiteral("user@example.com"));
        // The clock stands still during the sign-in, so the expiry can be compared exactly.
        EXPECT_EQ(token->expiresAt, clock.now() + 3600s);
        EXPECT_EQ(oauth->cachedToken(), *token);
        EXPECT_EQ(storedGrant(), QByteArray("1//refresh+&="));

        // The consent page: ten items in order, consent asked (no grant yet).
        const QUrlQuery consent(browser.opened.value(0));
        QStringList names;
        for (const auto& item : consent.queryItems()) {
            names << item.first;
        }
        EXPECT_EQ(names, (QStringList{"response_type", "client_id", "redirect_uri", "scope", "code_challenge",
                                      "code_challenge_method", "access_type", "include_granted_scopes", "state",
                                      "prompt"}));
        // Compared in encoded form, because the spaces between the scopes have to be sent as %20.
        EXPECT_TRUE(browser.opened.value(0).query(QUrl::FullyEncoded).contains(
            QLatin1String("scope=openid%20email%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fyoutube.readonly")));
        // Kept for the token request below, which must repeat the same redirect address.
        const QString redirect = consent.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+/oauth2callback$"))
                        .match(redirect)
                        .hasMatch());

        // The code and the verifier behind the challenge reached the token side.
        QString verifier;
        if (viaBackend) {
            const auto sent = backend.requestsTo(QStringLiteral("/api/oauth/exchange"));
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].headers.value("content-type"), "application/json");
            const QJsonObject json = QJsonDocument::fromJson(sent[0].body).object();
            EXPECT_EQ(json.value(QStringLiteral("code")).toString(), QStringLiteral("4/code+plus"));
            EXPECT_EQ(json.value(QStringLiteral("redirectURI")).toString(), redirect);
            verifier = json.value(QStringLiteral("codeVerifier")).toString();
            // With a backend configured, the app does not contact Google's token endpoint itself.
            EXPECT_TRUE(google.requests().isEmpty());
        } else {
            const auto sent = google.requestsTo(QStringLiteral("/token"));
            ASSERT_EQ(sent.size(), 1);
            const QUrlQuery form(QString::fromLatin1(sent[0].body));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), QStringLiteral("4/code+plus"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-1.apps"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
            // On the direct route the exchange is tied to this sign-in by the PKCE verifier, and
            // no client secret is sent.
            EXPECT_FALSE(sent[0].body.contains("client_secret"));
            verifier = form.queryItemValue(QStringLiteral("code_verifier"));
        }
        // Hashing the verifier that was sent must give the challenge from the consent page, which
        // proves that both came from the same sign-in.
        EXPECT_EQ(PKCE::challengeS256(verifier), consent.queryItemValue(QStringLiteral("code_challenge")));
    }
}

TEST_F(GoogleOAuthServiceTest, SignInRefusalsAndTheWait)
{
    // Present from the start, to show that a refused sign-in neither uses nor removes an existing
    // grant.
    storeGrant("1//kept");
    makeService({backendBase()});
    struct Case {
        const char* name;
        QString redirect;
        YouTubeError error;
    };
    // The first two cases share the code access_denied; the description, matched whatever its
    // letter case, turns the second into betaAccessOnly. The third reaches the same kind through
    // its code alone.
    const Case cases[] = {
        {"the user says no", QStringLiteral("error=access_denied&error_description=No%20thanks"),
         YouTubeError::make(ErrorKind::authDenied, QStringLiteral("access_denied"), QStringLiteral("No thanks"))},
        {"testing mode", QStringLiteral("error=access_denied&error_description=This%20App%20Is%20In%20Testing"),
         YouTubeError::make(ErrorKind::betaAccessOnly)},
        {"beta code", QStringLiteral("error=beta_access_only"), YouTubeError::make(ErrorKind::betaAccessOnly)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser.opened.clear();
        const YouTubeResult<StoredOAuthToken> result = signInWith(c.redirect);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        // A stored grant means no consent prompt.
        EXPECT_FALSE(QUrlQuery(browser.opened.value(0)).hasQueryItem(QStringLiteral("prompt")));
    }
    // A refusal ends the sign-in at the redirect, so there is no code to exchange and nothing is
    // sent.
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(storedGrant(), QByteArray("1//kept"));
    EXPECT_FALSE(oauth->cachedToken());

    // A redirect with another state is not taken; the wait goes on to its end.
    browser.opened.clear();
    browser.answer = false; // and a browser that never opened changes nothing
    Pending<YouTubeResult<StoredOAuthToken>> waiting(oauth->signIn());
    EXPECT_EQ(answerConsent(QStringLiteral("code=x"), QStringLiteral("forged")), QString());
    // The port is read now, while the sign-in is still listening, so that it can be probed after
    // the wait.
    const QUrl redirect(QUrlQuery(browser.opened.value(0)).queryItemValue(QStringLiteral("redirect_uri"),
                                                                            QUrl::FullyDecoded));
    // The wait lasts 300 s from the start of the sign-in. At 299 s it is still open in spite of
    // the forged redirect, and one second more ends it.
    clock.advance(299s);
    EXPECT_FALSE(waiting.result);
    clock.advance(1s);
    ASSERT_TRUE(waiting.finish());
    EXPECT_EQ(waiting.result->error(), YouTubeError::make(ErrorKind::timeout));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
    EXPECT_FALSE(late.waitForConnected(2000)) << "the listener's port is closed after the wait";

    // Stopping the caller ends the wait at once.
    std::stop_source stop;
    Pending<YouTubeResult<StoredOAuthToken>> stopped(oauth->signIn(stop.get_token()));
    // Two pages: the one of the timed-out sign-in and this one. Waiting for the second makes the
    // stop arrive while the sign-in is already listening for its redirect.
    ASSERT_TRUE(test::waitUntil([this] { return browser.opened.size() == 2; }));
    stop.request_stop();
    ASSERT_TRUE(stopped.finish());
    EXPECT_EQ(stopped.result->error().kind, ErrorKind::cancelled);
}

// Both failures must come before the browser is opened, since the consent page needs a client id
// and also random values.
TEST_F(GoogleOAuthServiceTest, NothingOpensWithoutAClientIdOrSecureRandomBytes)
{
    makeService({backendBase()}, QString());
    Pending<YouTubeResult<StoredOAuthToken>> noClient(oauth->signIn());
    ASSERT_TRUE(noClient.finish());
    EXPECT_EQ(noClient.result->error(), YouTubeError::make(ErrorKind::configurationMissing));

    OAuthConfig::BundleValues values;
    values.clientID = QStringLiteral("client-1.apps");
    // The last service is the source of random bytes; returning false stands for a system that
    // cannot supply them.
    GoogleOAuthService noRandom(GoogleOAuthService::Services{store, network, clock, browser, OAuthConfig(values),
                                                             GoogleOAuthService::googleEndpoints(),
                                                             [](std::span<std::byte>) { return false; }});
    Pending<YouTubeResult<StoredOAuthToken>> failed(noRandom.signIn());
    ASSERT_TRUE(failed.finish());
    EXPECT_EQ(failed.result->error().reason, QStringLiteral("random_unavailable"));
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(GoogleOAuthServiceTest, AccessTokenIsServedFromMemoryUntilThirtySecondsBeforeExpiry)
{
    storeGrant("1//grant");
    // The token lives 61 s. After 30 s it has 31 s left and still comes from memory; after one
    // more second it has 30 s left, which already counts as expiring, and a second request is
    // made.
    backend.on(QStringLiteral("/api/oauth/refresh"), jsonReply(200, tokenAnswer("fresh", QStringLiteral("1//other"), 61)));
    makeService({backendBase()});

    Pending<YouTubeResult<QString>> first(oauth->accessToken());
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.result->value(), QStringLiteral("fresh"));
    // Nothing was in memory, so the first call had to refresh, sending the stored grant and no
    // other field.
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(backend.requests()[0].body).object(),
              (QJsonObject{{QStringLiteral("refreshToken"), QStringLiteral("1//grant")}}));
    // The refresh token in force stays; the answer's is not adopted.
    EXPECT_EQ(storedGrant(), QByteArray("1//grant"));
    EXPECT_EQ(oauth->cachedToken()->refreshToken, QStringLiteral("1//grant"));

    // Clears the calls recorded so far, so that the zero below covers just the two reads from
    // memory.
    keychain->forgetCalls();
    clock.advance(30s); // 31 s left
    // Every read from memory serves the same token: the first must not use it up.
    for (int read = 0; read < 2; ++read) {
        Pending<YouTubeResult<QString>> served(oauth->accessToken());
        ASSERT_TRUE(served.finish());
        EXPECT_EQ(served.result->value(), QStringLiteral("fresh")) << "read " << read;
    }
    EXPECT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(keychain->callCount(QStringLiteral("read:")), 0);

    clock.advance(1s); // exactly 30 s left: refreshed
    Pending<YouTubeResult<QString>> renewed(oauth->accessToken());
    ASSERT_TRUE(renewed.finish());
    EXPECT_EQ(backend.requests().size(), 2);
}

TEST_F(GoogleOAuthServiceTest, FailoverToTheSecondBackendAddress)
{
    storeGrant("1//grant");
    backend.on(QStringLiteral("/api/oauth/refresh"), jsonReply(200, tokenAnswer("via-second")));
    // Stands for a host that runs but lacks the backend: it answers 404 with an HTML page.
    LoopbackHttpServer notDeployed;
    notDeployed.setFallback([](const LoopbackHttpServer::Request&) { return jsonReply(404, "<html>Not here</html>"); });

    // Refused connection: the refresh moves on.
    makeService({test::closedLoopbackAddress(), backendBase()});
    Pending<YouTubeResult<StoredOAuthToken>> refreshed(oauth->refreshAccessToken());
    ASSERT_TRUE(refreshed.finish());
    EXPECT_EQ(refreshed.result->value().accessToken, QStringLiteral("via-second"));

    // A refresh answered 404 with a page does not move on, and keeps the grant.
    makeService({notDeployed.baseUrl().toString(), backendBase()});
    Pending<YouTubeResult<StoredOAuthToken>> missing(oauth->refreshAccessToken());
    ASSERT_TRUE(missing.finish());
    EXPECT_EQ(missing.result->error().kind, ErrorKind::refreshUnavailable);
    // Still the one request from the refresh before, so the second address was not tried after the
    // 404.
    EXPECT_EQ(backend.requests().size(), 1);

    // An exchange answered 404 does move on.
    backend.on(QStringLiteral("/api/oauth/exchange"), jsonReply(200, tokenAnswer("exchanged")));
    // The first address gets the exchange, answers 404, and the same code then goes to the second
    // one, which accepts it.
    EXPECT_TRUE(signInWith(QStringLiteral("code=c")).has_value());
    EXPECT_EQ(notDeployed.requestsTo(QStringLiteral("/api/oauth/exchange")).size(), 1);
    EXPECT_EQ(storedGrant(), QByteArray("1//grant")) << "an answer without a refresh token keeps the stored one";
}

// What the launch refresh does with the grant, answer by answer.
TEST_F(GoogleOAuthServiceTest, LaunchRefreshGivesTheGrantUpOnlyOnADefiniteRefusal)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        std::optional<LoopbackHttpServer::Reply> answer; // none: the backend cannot be reached
        // Separate from signedIn, because a passing failure leaves the user without an access
        // token for now but keeps the grant for a later attempt.
        bool grantKept;
        bool signedIn;
    };
    LoopbackHttpServer::Reply big = jsonReply(200, {});
    // One byte past the cap, the smallest size that has to be turned down.
    big.chunkedBytes = GoogleOAuthService::maxTokenAnswerBytes + 1;
    // Status and body count together: invalid_grant with 400 gives the grant up, while the same
    // body with 503 does not. Pages, other JSON errors and a dead connection keep it too. An empty
    // stored token is removed although the server had a good answer ready.
    const Case cases[] = {
        {"a fresh token", "1//g", jsonReply(200, tokenAnswer("a")), true, true},
        {"invalid_grant", "1//g", jsonReply(400, R"({"error":"invalid_grant","error_description":"revoked"})"), false,
         false},
        {"a captive portal's page", "1//g", jsonReply(200, "<html>Hotel login</html>"), true, false},
        {"401 without a JSON body", "1//g", jsonReply(401, "<html>Proxy</html>"), true, false},
        {"a JSON answer that is not an error", "1//g", jsonReply(403, R"({"detail":"no"})"), true, false},
        {"503", "1//g", jsonReply(503, R"({"error":"invalid_grant"})"), true, false},
        {"rate limited", "1//g", jsonReply(400, R"({"error":"rate_limited"})"), true, false},
        {"an answer past the cap", "1//g", big, true, false},
        {"offline", "1//g", std::nullopt, true, false},
        {"an empty stored token", "", jsonReply(200, tokenAnswer("a")), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own keychain and a cleared store, so a grant or token from the case
        // before cannot decide the outcome.
        keychain = std::make_shared<test::FakeKeychainBackend>();
        KeychainStore::setBackend(keychain);
        QCoro::waitFor(store.clear());
        keychain->forgetCalls();
        if (c.stored) {
            storeGrant(*c.stored);
        }
        if (c.answer) {
            backend.on(QStringLiteral("/api/oauth/refresh"), *c.answer);
        }
        // The offline case points at a loopback address where nothing listens, so the connection
        // itself fails.
        makeService({c.answer ? backendBase() : test::closedLoopbackAddress()});
        // The wrapper returns a bool so that Pending has a result to hold. The service is passed
        // as a parameter and not captured: the lambda is a temporary, and its captures would be
        // gone when the coroutine resumes, whereas parameters live in the coroutine's frame.
        Pending<bool> launch([](GoogleOAuthService& s) -> QCoro::Task<bool> {
            co_await s.refreshIfNeededOnLaunch();
            co_return true;
        }(*oauth));
        ASSERT_TRUE(launch.finish());
        EXPECT_EQ(storedGrant().has_value(), c.grantKept);
        EXPECT_EQ(oauth->cachedToken().has_value(), c.signedIn);
    }

    // Nothing stored: no request at all.
    const qsizetype before = backend.requests().size();
    QCoro::waitFor(store.clear());
    makeService({backendBase()});
    QCoro::waitFor(oauth->refreshIfNeededOnLaunch());
    EXPECT_EQ(backend.requests().size(), before);
}

TEST_F(GoogleOAuthServiceTest, ATokenRequestThatEndsAfterSignOutStoresNothing)
{
    // A held reply stays back until releaseHeld, which gives the test time to sign out while the
    // request is in flight. It carries a complete set of tokens, so anything stored by mistake
    // would show.
    LoopbackHttpServer::Reply held = jsonReply(200, tokenAnswer("late", QStringLiteral("1//late")));
    held.hold = true;
    backend.on(QStringLiteral("/api/oauth/refresh"), held);
    backend.on(QStringLiteral("/api/oauth/exchange"), held);

    storeGrant("1//g");
    makeService({backendBase()});
    Pending<YouTubeResult<QString>> refreshing(oauth->accessToken());
    // The request must have reached the server before the sign-out; otherwise the test would cover
    // a refresh that had not begun.
    ASSERT_TRUE(test::waitUntil([this] { return backend.requests().size() == 1; }));
    QCoro::waitFor(oauth->signOut());
    backend.releaseHeld();
    ASSERT_TRUE(refreshing.finish());
    // The late answer is a valid 200, yet the caller gets an error, and neither memory nor
    // keychain takes the tokens.
    EXPECT_FALSE(refreshing.result->has_value());
    EXPECT_FALSE(oauth->cachedToken());
    EXPECT_FALSE(storedGrant());

    Pending<YouTubeResult<StoredOAuthToken>> signingIn(oauth->signIn());
    EXPECT_EQ(answerConsent(QStringLiteral("code=c")), QString());
    // The second request is the code exchange, the first being the refresh above. The same race is
    // now run for a sign-in whose consent was already given.
    ASSERT_TRUE(test::waitUntil([this] { return backend.requests().size() == 2; }));
    QCoro::waitFor(oauth->signOut());
    backend.releaseHeld();
    ASSERT_TRUE(signingIn.finish());
    EXPECT_FALSE(signingIn.result->has_value());
    EXPECT_FALSE(oauth->cachedToken());
    EXPECT_FALSE(storedGrant());
}

TEST_F(GoogleOAuthServiceTest, ASilentBackendTimesOutOnTheClock)
{
    // This reply is held and never released, so the request can end only through the clock.
    LoopbackHttpServer::Reply silent;
    silent.hold = true;
    backend.on(QStringLiteral("/api/oauth/refresh"), silent);
    storeGrant("1//g");
    makeService({backendBase()});
    Pending<YouTubeResult<StoredOAuthToken>> refreshing(oauth->refreshAccessToken());
    ASSERT_TRUE(test::waitUntil([this] { return backend.requests().size() == 1; }));
    // The limit is 60 s on the manual clock: still waiting at 59 s, over at 60 s, with no real
    // time spent.
    clock.advance(59s);
    EXPECT_FALSE(refreshing.result);
    clock.advance(1s);
    ASSERT_TRUE(refreshing.finish());
    EXPECT_EQ(refreshing.result->error().kind, ErrorKind::refreshUnavailable);
    // Silence is no refusal, so the grant stays for the next attempt.
    EXPECT_EQ(storedGrant(), QByteArray("1//g"));
}

} // namespace
} // namespace larkspin
