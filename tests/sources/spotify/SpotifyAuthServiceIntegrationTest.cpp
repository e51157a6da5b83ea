/*
 * Runs SpotifyAuthService through whole sign-ins and token refreshes against an HTTP server on
 * this machine. A sign-in starts with beginAuthorization, which opens an address. The test takes
 * the state out of that address and hands back a callback, and handleCallback then trades the code
 * for tokens at /api/token. After that accessToken answers from memory or refreshes with the token
 * in the keyring. A client id must be saved before any of this. Expiry and time-outs follow the
 * manual clock, while the server's delays pass in real time.
 */
#include "sources/spotify/SpotifyAuthService.h"

#include "signin/KeychainStore.h"
#include "signin/PKCE.h"
#include "app/shell/UrlSchemeRouter.h"
#include "core/async/ManualClock.h"
#include "platform/Opener.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

using test::LoopbackHttpServer;

// Stands in for the browser: it keeps each address it is asked to open and reports success, so the
// sign-in goes on to wait for its callback. The tests read the state and the challenge from the
// last address kept.
class RecordingOpener final : public Opener {
public:
    bool open(const QUrl& address) override
    {
        opened << address;
        return true;
    }
    QList<QUrl> opened;
};

// Without a refresh argument the field is left out altogether, which is how a server says that the
// old token stays in use. The texts are pasted in without JSON escaping, so they must hold no
// quotes or backslashes. For example, ("A", "R", 10) gives
// {"access_token":"A","expires_in":10,"refresh_token":"R"}.
QByteArray tokenBody(const char* access, const char* refresh = nullptr, int expiresIn = 3600)
{
    QByteArray body = QByteArrayLiteral("{\"access_token\":\"") + access + QByteArrayLiteral("\",\"expires_in\":")
        + QByteArray::number(expiresIn);
    if (refresh) {
        body += QByteArrayLiteral(",\"refresh_token\":\"") + refresh + '"';
    }
    return body + '}';
}

// The content type stays JSON even when a test passes HTML as the body, so such an answer has to
// be recognised by its content or status.
LoopbackHttpServer::Reply json(QByteArray body, int status = 200, int delayMs = 0)
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.reason = status == 200 ? QByteArray("OK") : QByteArray("Bad");
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = std::move(body);
    reply.delayMs = delayMs;
    return reply;
}

// The sign-in against a loopback fake of the accounts service, with the
// keyring in memory and the browser played by the test.
class SpotifyAuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        keychain_ = std::make_shared<test::FakeKeychainBackend>();
        // The backend is set for the whole process and not per service, so it is in place before
        // the service is created.
        KeychainStore::setBackend(keychain_);
        service_ = std::make_unique<SpotifyAuthService>(SpotifyAuthService::Config{
            server_.baseUrl(), QStringLiteral("Larkspin Test"), network_, clock_, opener_,
            [this](const QString& m) { logs_ << m; }});
    }
    void TearDown() override
    {
        // The service goes first, so that it never outlives the keyring it works with. Clearing
        // the backend then keeps this test's items from reaching the next one.
        service_.reset();
        KeychainStore::setBackend(nullptr);
    }

    // Waits up to 10 seconds for the task, records a failure if it is not ready by then, and takes
    // the result out of it. The task is passed by value, so one held in a variable has to be moved
    // in and cannot be used again.
    template <typename T>
    T finish(QCoro::Task<T> task)
    {
        EXPECT_TRUE(test::waitUntil([&] { return task.isReady(); }, 10000));
        return QCoro::waitFor(std::move(task));
    }
    // Reads the fake keyring directly, past the service, to show what was really written. The name
    // must be the one given in the service's Config. An account with no item gives nullopt.
    std::optional<QByteArray> stored(const char* account) const
    {
        return keychain_->item(QStringLiteral("Larkspin Test"), QString::fromLatin1(account));
    }
    QUrlQuery lastForm() const
    {
        // A form body has the same shape as a URL query, so QUrlQuery can take it apart. With no
        // request yet the result is an empty query, and a check on it fails instead of reading
        // past an empty list.
        const QList<LoopbackHttpServer::Request> posts = server_.requestsTo(QStringLiteral("/api/token"));
        return posts.isEmpty() ? QUrlQuery() : QUrlQuery(QString::fromUtf8(posts.last().body));
    }

    // Starts a sign-in and comes back from the browser through the app's URL
    // route with the code; the answer of handleCallback.
    Result<void> signIn(const QString& code = QStringLiteral("CODE1"))
    {
        // A sign-in that did not start may have opened no address, and taking the last one from an
        // empty list is not allowed.
        if (!finish(service_->beginAuthorization())) {
            return fail(QStringLiteral("begin"), QString());
        }
        const QUrlQuery asked(opener_.opened.last());
        QUrl callback(QStringLiteral("larkspin://spotify-callback"));
        // Both values are filled in by one call, so a "%2" inside the code would not be taken for
        // the second placeholder.
        callback.setQuery(QStringLiteral("code=%1&state=%2")
                              .arg(code, asked.queryItemValue(QStringLiteral("state"))));
        // The task is created inside the route's handler, so it is kept here until it can be
        // waited for. If it is still empty after route returns, the address was not recognised as
        // a Spotify callback.
        std::optional<QCoro::Task<Result<void>>> handled;
        UrlSchemeRouter::route({callback}, {[&](const QUrl& url) { handled.emplace(service_->handleCallback(url)); }});
        if (!handled) {
            return fail(QStringLiteral("not routed"), QString());
        }
        return finish(std::move(*handled));
    }

    // Members are destroyed from the last to the first, so service_ goes before the server,
    // network, clock and opener it was given.
    LoopbackHttpServer server_;
    QNetworkAccessManager network_;
    ManualClock clock_;
    RecordingOpener opener_;
    std::shared_ptr<test::FakeKeychainBackend> keychain_;
    QStringList logs_;
    std::unique_ptr<SpotifyAuthService> service_;
};

TEST_F(SpotifyAuthServiceTest, SignsInThroughTheBrowserAndTheUrlRoute)
{
    // Without a client id the sign-in fails at once. The two saves that follow show that a blank
    // id is not stored and that white space around a real one is removed.
    EXPECT_EQ(finish(service_->beginAuthorization()).error().code, QStringLiteral("missing_client_id"));
    finish(service_->saveClientID(QStringLiteral("   ")));
    EXPECT_FALSE(stored("spotify_client_id"));
    finish(service_->saveClientID(QStringLiteral("  client-123 \n")));
    EXPECT_EQ(finish(service_->storedClientID()), std::optional<QString>(QStringLiteral("client-123")));

    server_.on(QStringLiteral("/api/token"), json(tokenBody("ACCESS1", "REFRESH1")));
    ASSERT_TRUE(signIn());
    const QUrlQuery asked(opener_.opened.last());
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-123"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("state")).size(), 22);
    const QUrlQuery form = lastForm();
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("CODE1"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-123"));
    // The redirect address is sent with ":" and "/" escaped, and the default decoding may leave
    // such reserved characters as they are. Full decoding is therefore asked for.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              QStringLiteral("larkspin://spotify-callback"));
    // The verifier sent is the one the challenge was made from.
    EXPECT_EQ(PKCE::challengeS256(form.queryItemValue(QStringLiteral("code_verifier"))),
              asked.queryItemValue(QStringLiteral("code_challenge")));
    EXPECT_EQ(server_.requestsTo(QStringLiteral("/api/token")).last().headers.value("content-type"),
              QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(stored("spotify_refresh_token"), std::optional<QByteArray>("REFRESH1"));
    EXPECT_TRUE(finish(service_->hasRefreshToken()));

    // The access token is used until 30 s before it runs out.
    EXPECT_EQ(finish(service_->accessToken(false)), Result<QString>(QStringLiteral("ACCESS1")));
    // The one request is the exchange of the code during sign-in; this access token came from
    // memory.
    EXPECT_EQ(server_.requestsTo(QStringLiteral("/api/token")).size(), 1);
    server_.on(QStringLiteral("/api/token"), json(tokenBody("ACCESS2")));
    // Leaves 29 of the 3600 seconds, just inside the 30 second margin, so the next call must
    // refresh. The answer set above brings no refresh token, and REFRESH1 has to survive that.
    clock_.advance(3600s - 29s);
    EXPECT_EQ(finish(service_->accessToken(false)), Result<QString>(QStringLiteral("ACCESS2")));
    EXPECT_EQ(lastForm().queryItemValue(QStringLiteral("refresh_token")), QStringLiteral("REFRESH1"));
    EXPECT_EQ(stored("spotify_refresh_token"), std::optional<QByteArray>("REFRESH1")) << "kept without a new one";

    // The log must never hold a token or the code. Searching for the bare prefixes covers ACCESS1
    // and ACCESS2 alike.
    for (const QString& line : logs_) {
        EXPECT_FALSE(line.contains(QStringLiteral("ACCESS")) || line.contains(QStringLiteral("REFRESH"))
                     || line.contains(QStringLiteral("CODE1")))
            << line.toStdString();
    }
}

TEST_F(SpotifyAuthServiceTest, CallbacksThatDoNotMatchTheSignIn)
{
    finish(service_->saveClientID(QStringLiteral("client-123")));
    // Calls handleCallback directly, without the URL route, so that each query can be wrong in its
    // own way.
    const auto callback = [&](const QString& query) {
        QUrl url(QStringLiteral("larkspin://spotify-callback"));
        url.setQuery(query);
        return finish(service_->handleCallback(url));
    };
    // No sign-in has been started, so even a callback with both a code and a state is refused.
    EXPECT_EQ(callback(QStringLiteral("code=C&state=S")).error(),
              (Error{QStringLiteral("auth_denied"), QStringLiteral("unexpected_callback")}));

    finish(service_->beginAuthorization());
    const QString state = QUrlQuery(opener_.opened.last()).queryItemValue(QStringLiteral("state"));
    // The state is checked before the error item: without a matching state, the reported
    // access_denied is not passed on.
    EXPECT_EQ(callback(QStringLiteral("error=access_denied")).error().code, QStringLiteral("state_mismatch"));
    // Any callback ends the pending sign-in.
    EXPECT_EQ(callback(QStringLiteral("code=C&state=") + state).error().message, QStringLiteral("unexpected_callback"));

    // The callbacks above used up the earlier sign-in, so each further case needs one of its own
    // with a new state.
    finish(service_->beginAuthorization());
    const QString second = QUrlQuery(opener_.opened.last()).queryItemValue(QStringLiteral("state"));
    EXPECT_EQ(callback(QStringLiteral("state=") + second + QStringLiteral("&error=access_denied")).error(),
              (Error{QStringLiteral("auth_denied"), QStringLiteral("access_denied")}));

    finish(service_->beginAuthorization());
    const QString third = QUrlQuery(opener_.opened.last()).queryItemValue(QStringLiteral("state"));
    // The first state matches and the second is ignored, so the callback gets as far as the code,
    // whose empty value counts as missing.
    EXPECT_EQ(callback(QStringLiteral("state=") + third + QStringLiteral("&state=other&code=")).error(),
              (Error{QStringLiteral("auth_denied"), QStringLiteral("missing_code")}));

    // A sign-in given up in the settings answers nothing later.
    finish(service_->beginAuthorization());
    const QString fourth = QUrlQuery(opener_.opened.last()).queryItemValue(QStringLiteral("state"));
    service_->cancelPendingAuthorization();
    EXPECT_EQ(callback(QStringLiteral("code=C&state=") + fourth).error().message, QStringLiteral("unexpected_callback"));
    // None of the refused callbacks may have sent a code to the server.
    EXPECT_TRUE(server_.requestsTo(QStringLiteral("/api/token")).isEmpty());
}

TEST_F(SpotifyAuthServiceTest, ThreeRequestsShareOneRefresh)
{
    finish(service_->saveClientID(QStringLiteral("client-123")));
    // Puts a refresh token in place without going through a sign-in. No access token is in memory
    // yet, so the first request has to refresh.
    keychain_->put(QStringLiteral("Larkspin Test"), QStringLiteral("spotify_refresh_token"), "REFRESH1");
    // The 200 ms delay keeps the first refresh running while the other two requests arrive.
    server_.on(QStringLiteral("/api/token"), json(tokenBody("FRESH"), 200, 200));
    QCoro::Task<Result<QString>> a = service_->accessToken(false);
    QCoro::Task<Result<QString>> b = service_->accessToken(false);
    // Passing true asks for a new token even when one is in memory, yet it joins a refresh that is
    // already running.
    QCoro::Task<Result<QString>> c = service_->accessToken(true);
    EXPECT_EQ(finish(std::move(a)), Result<QString>(QStringLiteral("FRESH")));
    EXPECT_EQ(finish(std::move(b)), Result<QString>(QStringLiteral("FRESH")));
    EXPECT_EQ(finish(std::move(c)), Result<QString>(QStringLiteral("FRESH")));
    EXPECT_EQ(server_.requestsTo(QStringLiteral("/api/token")).size(), 1);

    // A refused grant asks for a new sign-in; the stored token stays.
    server_.on(QStringLiteral("/api/token"), json(R"({"error":"invalid_grant"})", 400));
    // FRESH still has nearly its whole hour left, so only the forced call reaches the server and
    // sees the refusal.
    EXPECT_EQ(finish(service_->accessToken(true)).error().code, QStringLiteral("reconnect_required"));
    EXPECT_TRUE(stored("spotify_refresh_token"));
    server_.on(QStringLiteral("/api/token"), json("<html>down</html>", 500));
    // A server failure during a refresh is reported as transient, so it can be told apart from a
    // refused grant, which needs a new sign-in.
    EXPECT_EQ(finish(service_->accessToken(true)).error(),
              (Error{QStringLiteral("transient"), QStringLiteral("http_500")}));
}

TEST_F(SpotifyAuthServiceTest, ARefreshTokenTheKeyringRefusedIsHeldAndWrittenLater)
{
    finish(service_->saveClientID(QStringLiteral("client-123")));
    // A lifetime of 10 seconds is shorter than the 30 second margin, so the next accessToken
    // refreshes without the clock being moved.
    server_.on(QStringLiteral("/api/token"), json(tokenBody("ACCESS1", "REFRESH1", 10)));
    // Set only after the client id was saved, since that write has to succeed.
    keychain_->failWrites(Error{QStringLiteral("locked"), QStringLiteral("locked")});
    ASSERT_TRUE(signIn());
    EXPECT_FALSE(stored("spotify_refresh_token"));
    // The token is not in the keyring, but the service holds it in memory and counts it as
    // present.
    EXPECT_TRUE(finish(service_->hasRefreshToken()));

    // The next refresh sends the held token; the keyring works again by then.
    server_.on(QStringLiteral("/api/token"), json(tokenBody("ACCESS2")));
    keychain_->failWrites(std::nullopt);
    EXPECT_EQ(finish(service_->accessToken(false)), Result<QString>(QStringLiteral("ACCESS2")));
    EXPECT_EQ(lastForm().queryItemValue(QStringLiteral("refresh_token")), QStringLiteral("REFRESH1"));
    // The second answer brought no refresh token, so what is written here is the held one, saved
    // once the keyring took writes again.
    EXPECT_EQ(stored("spotify_refresh_token"), std::optional<QByteArray>("REFRESH1"));
}

TEST_F(SpotifyAuthServiceTest, ARefreshThatEndsAfterDisconnectStoresNothing)
{
    finish(service_->saveClientID(QStringLiteral("client-123")));
    keychain_->put(QStringLiteral("Larkspin Test"), QStringLiteral("spotify_refresh_token"), "REFRESH1");
    keychain_->put(QStringLiteral("Larkspin Test"), QStringLiteral("spotify_display_name"), "Ada");
    server_.on(QStringLiteral("/api/token"), json(tokenBody("LATE", "REFRESH2"), 200, 300));
    QCoro::Task<Result<QString>> inFlight = service_->accessToken(false);
    // Waits until the server has the request, so that disconnect really comes in the middle of the
    // refresh. The 300 ms delay leaves room for it.
    ASSERT_TRUE(test::waitUntil([&] { return !server_.requestsTo(QStringLiteral("/api/token")).isEmpty(); }));
    finish(service_->disconnect());
    // The server does answer with LATE and REFRESH2, but the caller gets an error and neither
    // token is kept.
    EXPECT_FALSE(finish(std::move(inFlight)));
    EXPECT_FALSE(stored("spotify_refresh_token"));
    EXPECT_FALSE(stored("spotify_display_name"));
    EXPECT_FALSE(finish(service_->hasRefreshToken()));
    // The client id stays after disconnect, so that a new sign-in does not need it entered again.
    EXPECT_EQ(finish(service_->storedClientID()), std::optional<QString>(QStringLiteral("client-123")));
    // Nothing cached either: the next request must sign in again.
    EXPECT_EQ(finish(service_->accessToken(false)).error().code, QStringLiteral("reconnect_required"));
}

TEST_F(SpotifyAuthServiceTest, SlowAndOversizedAnswers)
{
    finish(service_->saveClientID(QStringLiteral("client-123")));
    keychain_->put(QStringLiteral("Larkspin Test"), QStringLiteral("spotify_refresh_token"), "REFRESH1");
    LoopbackHttpServer::Reply held = json(tokenBody("SLOW"));
    held.hold = true;
    server_.on(QStringLiteral("/api/token"), held);
    QCoro::Task<Result<QString>> slow = service_->accessToken(false);
    // The clock may move only once the request is under way; otherwise the advance could pass
    // before the time-out has begun to count.
    ASSERT_TRUE(test::waitUntil([&] { return !server_.requestsTo(QStringLiteral("/api/token")).isEmpty(); }));
    clock_.advance(59s);
    // Gives a time-out that fired too early the chance to finish the task, so that the check below
    // would notice it. The limit is 60 seconds: nothing happens at 59, and one more second ends
    // the request.
    QCoreApplication::processEvents();
    EXPECT_FALSE(slow.isReady());
    clock_.advance(1s);
    EXPECT_EQ(finish(std::move(slow)).error(), (Error{QStringLiteral("transient"), QStringLiteral("timed_out")}));
    server_.releaseHeld();

    LoopbackHttpServer::Reply big;
    // One byte above the largest token answer the service reads. The body is given up and reported
    // as transient, like other failures that leave the stored refresh token usable.
    big.chunkedBytes = SpotifyAuthPolicy::tokenBodyCap + 1;
    server_.on(QStringLiteral("/api/token"), big);
    EXPECT_EQ(finish(service_->accessToken(true)).error(),
              (Error{QStringLiteral("transient"), QStringLiteral("decode_failed")}));
}

} // namespace
} // namespace larkspin
