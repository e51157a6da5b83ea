/*
 * Gets Google access tokens through a browser sign-in and later renews them with the stored
 * refresh token. signIn() waits for the redirect and gives its code to exchangeCode(), while
 * refreshAccessToken() starts from the keyring. Both send their request through requestToken(),
 * which picks the address and lets postOnce() make a single attempt, and both end in keep(), which
 * saves the result. cachedToken_ is set by the outer callers and not by keep(). signOutEpoch_
 * shows that a sign-out overtook a request, and lifetime_ tells a resumed coroutine that the
 * service is gone.
 */
#include "sources/youtube/GoogleOAuthService.h"

#include "signin/KeychainTokenStore.h"
#include "signin/LoopbackHTTPServer.h"
#include "signin/PKCE.h"
#include "logging/LogService.h"
#include "platform/Opener.h"

#include <QNetworkAccessManager>

namespace larkspin {

namespace {

using Kind = YouTubeError::Kind;
using GoogleTokenPolicy::TokenContext;

const QString kCategory = QStringLiteral("oauth");

void logLine(const QString& line) { LogService::shared().log(line, kCategory); }

YouTubeError cancelled() { return YouTubeError::make(Kind::cancelled); }

// An error of the layers below (the keyring, the listener) as it came.
YouTubeError passedOn(const Error& error) { return YouTubeError::make(Kind::other, error.code, error.message); }

// Bounds one token request: the size limit keeps a wrong server's long page from being read whole,
// and the same 60 seconds fill both time limits.
HttpOptions tokenRequestOptions()
{
    HttpOptions options;
    options.limits = HttpLimits{GoogleOAuthService::maxTokenAnswerBytes, GoogleOAuthService::requestTimeout,
                                GoogleOAuthService::requestTimeout};
    return options;
}

} // namespace

GoogleOAuthService::Endpoints GoogleOAuthService::googleEndpoints()
{
    return Endpoints{QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
                     QUrl(QStringLiteral("https://oauth2.googleapis.com/token"))};
}

QStringList GoogleOAuthService::scopes()
{
    return {QStringLiteral("openid"), QStringLiteral("email"),
            QStringLiteral("https://www.googleapis.com/auth/youtube.readonly")};
}

GoogleOAuthService::GoogleOAuthService(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // A token another owner of the store obtained in this run is good here too.
    cachedToken_ = services_.tokenStore.loadAccessToken();
}

// A coroutine can resume after this object is destroyed. Each stop token shares ownership of the
// stop state, so the local copies named alive can still be asked then, while members can't.
GoogleOAuthService::~GoogleOAuthService() { lifetime_.request_stop(); }

QCoro::Task<YouTubeResult<StoredOAuthToken>> GoogleOAuthService::signIn(std::stop_token token)
{
    // Taken before the first co_await, because lifetime_ itself must not be read once the service
    // may be gone. The same holds in the other coroutines here: test alive after a wait, before
    // touching a member.
    const std::stop_token alive = lifetime_.get_token();
    const QString clientID = services_.config.clientID();
    if (clientID.isEmpty()) {
        co_return failWith(YouTubeError::make(Kind::configurationMissing));
    }
    // The verifier stays in this process until the exchange. The browser gets only its S256
    // challenge, so a code caught on the way is of no use without the verifier.
    const Result<QString> verifier = PKCE::makeVerifier(services_.random);
    if (!verifier) {
        co_return failWith(passedOn(verifier.error()));
    }
    const Result<QString> state = PKCE::randomState(services_.random);
    if (!state) {
        co_return failWith(passedOn(state.error()));
    }

    // Asked before the listener opens, so no port waits on the keyring.
    const Result<std::optional<QString>> stored = co_await services_.tokenStore.loadRefreshToken();
    // Two separate reasons to stop: alive means the service is gone, token means the caller gave
    // up. Both are tested here so that no listener or browser page is opened for nothing.
    if (alive.stop_requested() || token.stop_requested()) {
        co_return failWith(cancelled());
    }
    // Without a refresh token (or when the keyring cannot say), Google must be
    // asked for a new one, which it gives only with the consent page.
    const bool askForConsent = !stored || !stored->has_value() || (*stored)->isEmpty();

    LoopbackHTTPServer listener(services_.clock);
    const Result<quint16> port = listener.start(*state);
    if (!port) {
        co_return failWith(passedOn(port.error()));
    }
    const QString redirectURI = QStringLiteral("http://127.0.0.1:%1%2").arg(*port).arg(QLatin1String(LoopbackHTTPServer::callbackPath));
    const std::optional<QUrl> consent = GoogleTokenPolicy::authorizationURL(
        services_.endpoints.authorization, clientID, redirectURI, scopes(), PKCE::challengeS256(*verifier), *state,
        askForConsent);
    if (!consent) {
        co_return failWith(YouTubeError::make(Kind::authDenied, QStringLiteral("invalid_request"),
                                              QStringLiteral("Failed to construct authorization URL.")));
    }
    logLine(QStringLiteral("google sign-in started consent=%1").arg(askForConsent ? QStringLiteral("yes") : QStringLiteral("no")));
    // Whether a browser took it does not matter: without one the wait ends.
    services_.opener.open(*consent);

    const Result<LoopbackHTTPServer::CallbackResult> callback =
        co_await listener.waitForCallback(callbackWait, token);
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!callback) {
        const QString code = callback.error().code;
        logLine(QStringLiteral("google sign-in ended reason=%1").arg(code));
        // The listener's failures are told apart by their code: a wait that ran out becomes
        // timeout, a stopped one becomes cancelled, and other codes are passed on unchanged.
        if (code == QLatin1String("timed_out")) {
            co_return failWith(YouTubeError::make(Kind::timeout));
        }
        if (code == QLatin1String("cancelled")) {
            co_return failWith(cancelled());
        }
        co_return failWith(passedOn(callback.error()));
    }
    // The listener takes only the expected state; this check stays as well,
    // so a change there can never let a forged redirect through.
    if (callback->state != *state) {
        co_return failWith(YouTubeError::make(Kind::authDenied, QStringLiteral("state_mismatch"),
                                              QStringLiteral("State validation failed.")));
    }
    if (callback->kind == LoopbackHTTPServer::CallbackResult::Kind::error) {
        logLine(QStringLiteral("google sign-in refused in the browser"));
        // Tested before the general refusal, so that an account outside the beta gets its own
        // error kind instead of a plain authDenied.
        if (GoogleTokenPolicy::isBetaAccessError(callback->error, callback->errorDescription)) {
            co_return failWith(YouTubeError::make(Kind::betaAccessOnly));
        }
        co_return failWith(YouTubeError::make(Kind::authDenied, callback->error, callback->errorDescription));
    }
    YouTubeResult<StoredOAuthToken> exchanged =
        co_await exchangeCode(callback->code, PendingAuth{redirectURI, *verifier, *state});
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    // The token is adopted only here, after keep() has compared the epochs. A failed sign-in
    // leaves an earlier cached token as it was.
    if (exchanged) {
        cachedToken_ = *exchanged;
        logLine(QStringLiteral("google sign-in finished"));
    } else {
        logLine(QStringLiteral("google sign-in failed kind=%1").arg(exchanged.error().kindName()));
    }
    co_return exchanged;
}

QCoro::Task<YouTubeResult<StoredOAuthToken>> GoogleOAuthService::exchangeCode(QString code, PendingAuth pending)
{
    const std::stop_token alive = lifetime_.get_token();
    // Read before the first wait. A sign-out during the request raises the counter, and keep()
    // then sees that this value is old.
    const std::uint64_t epoch = signOutEpoch_;
    const QList<QPair<QString, QString>> form{
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), services_.config.clientID()},
        {QStringLiteral("redirect_uri"), pending.redirectURI},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code_verifier"), pending.verifier},
    };
    YouTubeResult<TokenResponse> answer = co_await requestToken(
        TokenContext::exchange, GoogleTokenPolicy::exchangePath,
        GoogleTokenPolicy::backendExchangeBody(code, pending.verifier, pending.redirectURI), form, alive);
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!answer) {
        co_return failWith(answer.error());
    }
    std::optional<QString> refresh;
    // An answer may come without a refresh token, for instance when no new consent was asked for.
    // The stored one is then carried on. If the keyring has none or can't be read, refresh stays
    // empty and the exchange still succeeds.
    if (answer->refreshToken && !answer->refreshToken->isEmpty()) {
        refresh = answer->refreshToken;
    } else {
        const Result<std::optional<QString>> stored = co_await services_.tokenStore.loadRefreshToken();
        if (alive.stop_requested()) {
            co_return failWith(cancelled());
        }
        if (stored && stored->has_value() && !(*stored)->isEmpty()) {
            refresh = **stored;
        }
    }
    co_return co_await keep(*answer, refresh, epoch, TokenContext::exchange);
}

QCoro::Task<YouTubeResult<StoredOAuthToken>> GoogleOAuthService::keep(TokenResponse answer,
                                                                     std::optional<QString> refresh,
                                                                     std::uint64_t epoch, TokenContext context)
{
    const std::stop_token alive = lifetime_.get_token();
    const YouTubeError signedOut = GoogleTokenPolicy::contextFailure(context, QStringLiteral("signed_out"));
    // Compared before the save, so that an answer arriving after a sign-out does not write the
    // tokens back. Example: the request began at epoch 0, signOut() made it 1, and the answer ends
    // as signed_out.
    if (epoch != signOutEpoch_) {
        co_return failWith(signedOut);
    }
    // expiresIn counts seconds and is turned into whole milliseconds from now: 3600 becomes
    // 3600000 ms, an expiry one hour ahead.
    StoredOAuthToken token{answer.accessToken, refresh,
                           services_.clock.now() + std::chrono::milliseconds(qint64(answer.expiresIn * 1000)),
                           emailFor(answer)};
    const Result<void> saved =
        co_await services_.tokenStore.save(token.accessToken, token.expiresAt, refresh, token.email);
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!saved) {
        // The token still serves this run from memory.
        logLine(QStringLiteral("google token save failed code=%1").arg(saved.error().code));
    }
    if (epoch != signOutEpoch_) {
        // Signed out during the write: the sign-out's delete came after it.
        co_return failWith(signedOut);
    }
    co_return token;
}

QCoro::Task<YouTubeResult<QString>> GoogleOAuthService::accessToken()
{
    const std::stop_token alive = lifetime_.get_token();
    // The leeway keeps a caller from getting a token that runs out on the way to the server. The
    // comparison is strict: with 31 seconds left the token is used, with exactly 30 it is renewed.
    const Clock::TimePoint usableAfter = services_.clock.now() + refreshLeeway;
    if (cachedToken_ && cachedToken_->expiresAt > usableAfter) {
        // A copy: the task's promise moves from an lvalue it is given, which
        // would empty the cached token for every later read.
        co_return QString(cachedToken_->accessToken);
    }
    // The store is asked before the network, since another owner of it may have saved a fresher
    // token than the one held here.
    if (const std::optional<StoredOAuthToken> stored = services_.tokenStore.loadAccessToken();
        stored && stored->expiresAt > usableAfter) {
        cachedToken_ = stored;
        co_return stored->accessToken;
    }
    YouTubeResult<StoredOAuthToken> refreshed = co_await refreshAccessToken();
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!refreshed) {
        co_return failWith(refreshed.error());
    }
    // refreshAccessToken() does not set the cached token, so its callers do. Without this line the
    // next call would not find the new token in cachedToken_.
    cachedToken_ = *refreshed;
    co_return refreshed->accessToken;
}

QCoro::Task<YouTubeResult<StoredOAuthToken>> GoogleOAuthService::refreshAccessToken()
{
    const std::stop_token alive = lifetime_.get_token();
    const std::uint64_t epoch = signOutEpoch_;
    const Result<std::optional<QString>> stored = co_await services_.tokenStore.loadRefreshToken();
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!stored) {
        // A keyring that cannot be read now (locked, not running) may answer
        // later: a temporary failure, never a reason to give the grant up.
        co_return failWith(YouTubeError::make(Kind::refreshUnavailable, stored.error().message));
    }
    if (!stored->has_value() || (*stored)->isEmpty()) {
        YouTubeError missing = YouTubeError::make(Kind::refreshFailed, QStringLiteral("missing_refresh_token"));
        // No later attempt can succeed without a refresh token, so this counts as final. A stored
        // but empty text gets past the check in refreshIfNeededOnLaunch(), ends here, and makes
        // that function sign out.
        missing.definiteRefusal = true;
        co_return failWith(missing);
    }
    const QString refresh = **stored;
    const QList<QPair<QString, QString>> form{
        {QStringLiteral("client_id"), services_.config.clientID()},
        {QStringLiteral("refresh_token"), refresh},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
    };
    YouTubeResult<TokenResponse> answer =
        co_await requestToken(TokenContext::refresh, GoogleTokenPolicy::refreshPath,
                              GoogleTokenPolicy::backendRefreshBody(refresh), form, alive);
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!answer) {
        YouTubeError error = answer.error();
        // A transport failure says nothing about the grant. It is given the same temporary kind as
        // an unreadable keyring, so the launch check keeps the user signed in.
        if (error.kind == Kind::urlLoading) {
            error = YouTubeError::make(Kind::refreshUnavailable, error.description);
        }
        logLine(QStringLiteral("google token refresh failed kind=%1 definite=%2")
                    .arg(error.kindName(), error.definiteRefusal ? QStringLiteral("yes") : QStringLiteral("no")));
        co_return failWith(error);
    }
    // The refresh token in force stays; one in the answer is not adopted.
    co_return co_await keep(*answer, refresh, epoch, TokenContext::refresh);
}

QCoro::Task<> GoogleOAuthService::refreshIfNeededOnLaunch()
{
    const std::stop_token alive = lifetime_.get_token();
    const Result<std::optional<QString>> stored = co_await services_.tokenStore.loadRefreshToken();
    // With no grant stored there is nothing to renew, and an unreadable keyring is left for a
    // later call. Neither case signs the user out.
    if (alive.stop_requested() || !stored || !stored->has_value()) {
        co_return;
    }
    YouTubeResult<StoredOAuthToken> refreshed = co_await refreshAccessToken();
    if (alive.stop_requested()) {
        co_return;
    }
    if (refreshed) {
        cachedToken_ = *refreshed;
        co_return;
    }
    // Both conditions are needed: refreshFailed alone can also stand for an answer that does not
    // settle the matter, and signing out would then throw away a grant that still works.
    if (refreshed.error().kind == Kind::refreshFailed && refreshed.error().definiteRefusal) {
        logLine(QStringLiteral("google grant refused at launch; signed out"));
        co_await signOut();
    }
}

QCoro::Task<Result<void>> GoogleOAuthService::signOut()
{
    // The counter and the memory copy change before the first wait. A request that resumes while
    // the keyring is being cleared therefore already sees the sign-out.
    ++signOutEpoch_;
    cachedToken_.reset();
    co_return co_await services_.tokenStore.clear();
}

// Goes from the newest source to the oldest: the answer, its ID token, the token in memory, then
// the store. A refresh answer that names no address thus keeps the one already known.
std::optional<QString> GoogleOAuthService::emailFor(const TokenResponse& answer) const
{
    if (answer.email) {
        return answer.email;
    }
    if (std::optional<QString> claimed = GoogleTokenPolicy::emailFromIDToken(answer.idToken)) {
        return claimed;
    }
    if (cachedToken_ && cachedToken_->email) {
        return cachedToken_->email;
    }
    return services_.tokenStore.loadEmail();
}

// Callers pass the request in both shapes, JSON for a backend and form fields for Google, because
// the choice between them is made only here. Once a backend is configured, Google's endpoint is
// not used as a fallback.
QCoro::Task<YouTubeResult<GoogleTokenPolicy::TokenResponse>> GoogleOAuthService::requestToken(
    TokenContext context, const char* backendPath, QByteArray backendBody, QList<QPair<QString, QString>> form,
    std::stop_token alive)
{
    const QList<QUrl> backends = services_.config.backendURLs(QString::fromLatin1(backendPath));
    if (backends.isEmpty()) {
        const QUrl& google = services_.endpoints.token;
        if (!google.isValid() || google.isRelative()) {
            co_return failWith(GoogleTokenPolicy::contextFailure(context, QStringLiteral("invalid_url")));
        }
        co_return co_await postOnce(google, "application/x-www-form-urlencoded", GoogleTokenPolicy::formBody(form),
                                    context, alive);
    }
    for (qsizetype i = 0; i < backends.size(); ++i) {
        YouTubeResult<TokenResponse> answer =
            co_await postOnce(backends[i], "application/json", backendBody, context, alive);
        if (alive.stop_requested()) {
            co_return failWith(cancelled());
        }
        // Stops at the first success, at an error that another address would not cure, or at the
        // last address. With two backends, a retryable failure of the first leads to the second,
        // whose answer is returned whatever it is.
        if (answer || i + 1 == backends.size() || !GoogleTokenPolicy::shouldRetryBackend(answer.error())) {
            co_return answer;
        }
    }
    // Not reached, since the list is not empty here and its last round returns; it gives the
    // coroutine a result on every path.
    co_return failWith(GoogleTokenPolicy::contextFailure(context, QStringLiteral("invalid_url")));
}

QCoro::Task<YouTubeResult<GoogleTokenPolicy::TokenResponse>> GoogleOAuthService::postOnce(
    QUrl url, QByteArray contentType, QByteArray body, TokenContext context, std::stop_token alive)
{
    HttpResult reply = co_await Http::post(services_.network, Http::makeGetRequest(url), contentType, std::move(body),
                                           services_.clock, alive, tokenRequestOptions());
    // Tested before the reply is read, because services_ is needed below and is gone with the
    // service.
    if (alive.stop_requested()) {
        co_return failWith(cancelled());
    }
    if (!reply) {
        // Something answered, but not with HTTP, so the failure is reported for the exchange or
        // refresh at hand. Other transport failures keep their own kind, which
        // refreshAccessToken() relies on to recognise urlLoading.
        if (reply.error().kind == HttpFailure::Kind::notHttp) {
            co_return failWith(GoogleTokenPolicy::contextFailure(context, QStringLiteral("invalid_response")));
        }
        co_return failWith(errorForHttpFailure(reply.error()));
    }
    // This only adds a log line about the setup. The result still comes from readAnswer(), which
    // gets the same status and body.
    if (GoogleTokenPolicy::isMissingBackendAnswer(reply->status, reply->body)) {
        const QStringList bases = services_.config.backendBaseURLs();
        LogService::shared().log(
            GoogleTokenPolicy::missingBackendLine(bases.isEmpty() ? QString() : bases.first(), reply->status),
            kCategory);
    }
    co_return GoogleTokenPolicy::readAnswer(reply->status, reply->body, context);
}

} // namespace larkspin
