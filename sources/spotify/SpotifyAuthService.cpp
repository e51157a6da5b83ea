/*
 * Runs the Spotify sign-in and hands out access tokens. beginAuthorization leaves a verifier and
 * state in pending_, handleCallback uses them up to trade the browser's code for tokens, and
 * accessToken later serves the cached token or joins a shared refresh. Both the exchange and the
 * refresh go through postToken and then storeTokens, which compares epochs so that a disconnect
 * wins over an answer still on its way. Each wait may outlive the service, so a coroutine takes a
 * stop token before waiting and checks it before touching a member again.
 */
#include "sources/spotify/SpotifyAuthService.h"

#include "signin/KeychainStore.h"
#include "signin/PKCE.h"
#include "core/async/NextTurn.h"
#include "net/HttpTransfer.h"
#include "platform/Opener.h"

#include <QNetworkRequest>

#include <coroutine>
#include <vector>

namespace larkspin {

namespace {

// These names are the keys of items already stored on users' machines; changing one makes the
// saved value unreachable.
const QString kClientIDAccount = QStringLiteral("spotify_client_id");
const QString kRefreshTokenAccount = QStringLiteral("spotify_refresh_token");
const QString kDisplayNameAccount = QStringLiteral("spotify_display_name");

// The unexpected value converts to a Result of whatever type the caller returns, so one helper
// serves both void and token results.
tl::unexpected<Error> failure(const char* code, QString text)
{
    return fail(QString::fromLatin1(code), std::move(text));
}

} // namespace

// The one refresh in flight: every caller that asks while it runs awaits the
// same answer (a QCoro task has room for one awaiter only).
class SpotifyAuthService::SharedRefresh {
public:
    // The result is set before the waiters are resumed, since await_resume reads it without a
    // check. Taking the list out by exchange means a second call cannot resume the same handle
    // twice.
    void finish(Result<QString> result)
    {
        result_ = std::move(result);
        for (std::coroutine_handle<> waiter : std::exchange(waiters_, {})) {
            resumeOnMainThread(waiter);
        }
    }

    // Each caller makes its own Awaiter. Its shared pointer keeps the result alive while the
    // caller is suspended, even after the service has let go of the refresh.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<SharedRefresh> refresh) : refresh_(std::move(refresh)) {}
        // A caller that arrives after finish() does not suspend at all, so it cannot miss the
        // wake-up.
        bool await_ready() const noexcept { return refresh_->result_.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { refresh_->waiters_.push_back(handle); }
        Result<QString> await_resume() const { return *refresh_->result_; }

    private:
        std::shared_ptr<SharedRefresh> refresh_;
    };

private:
    std::optional<Result<QString>> result_;
    std::vector<std::coroutine_handle<>> waiters_;
};

SpotifyAuthService::SpotifyAuthService(Config config) : config_(std::move(config)) {}

SpotifyAuthService::~SpotifyAuthService()
{
    // The stop must come before the answer: waiters that resume check the token to learn that the
    // service's members are gone.
    lifetime_.request_stop();
    if (inFlightRefresh_) {
        inFlightRefresh_->finish(failure(SpotifyAuthPolicy::transient, QStringLiteral("cancelled")));
    }
}

void SpotifyAuthService::log(const QString& message) const
{
    if (config_.log) {
        config_.log(message);
    }
}

QCoro::Task<std::optional<QString>> SpotifyAuthService::storedClientID()
{
    // The job gets its own copy of the service name because it runs on the keyring's queue and
    // must not reach into this object.
    const QString service = config_.keychainService;
    const Result<std::optional<QString>> stored =
        co_await KeychainStore::run([service] { return KeychainStore::load(service, kClientIDAccount); });
    // A keyring that fails to read and one with no item look the same to the caller: no Client ID.
    if (!stored || !*stored) {
        co_return std::nullopt;
    }
    const QString trimmed = (*stored)->trimmed();
    co_return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QCoro::Task<void> SpotifyAuthService::saveClientID(QString value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    const QString service = config_.keychainService;
    co_await KeychainStore::run([service, trimmed] { return KeychainStore::save(service, kClientIDAccount, trimmed); });
}

QCoro::Task<bool> SpotifyAuthService::hasRefreshToken()
{
    // A token the keyring refused still counts, as refreshAccessToken would use it.
    if (unsavedRefreshToken_) {
        co_return true;
    }
    const QString service = config_.keychainService;
    const Result<std::optional<QString>> stored =
        co_await KeychainStore::run([service] { return KeychainStore::load(service, kRefreshTokenAccount); });
    co_return stored && *stored && !(*stored)->isEmpty();
}

QCoro::Task<Result<void>> SpotifyAuthService::beginAuthorization()
{
    // The token is copied before the first wait because lifetime_ itself may be destroyed by the
    // time the coroutine resumes.
    const std::stop_token lifetime = lifetime_.get_token();
    const std::optional<QString> clientID = co_await storedClientID();
    if (lifetime.stop_requested()) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("cancelled"));
    }
    if (!clientID) {
        co_return failure(SpotifyAuthPolicy::missingClientID, QString());
    }
    const Result<QString> verifier = PKCE::makeVerifier(config_.random);
    const Result<QString> state = PKCE::randomState(config_.random);
    if (!verifier || !state) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("random_unavailable"));
    }
    // A second start overwrites the first, so a callback from the earlier browser page fails the
    // state check.
    pending_ = Pending{*verifier, *state};
    const QUrl address =
        SpotifyAuthPolicy::authorizeURL(config_.accountsOrigin, *clientID, PKCE::challengeS256(*verifier), *state);
    // The address is checked before the browser opens, so a plain http origin on another host ends
    // here as "invalid_authorize_url".
    if (!address.isValid() || !SpotifyAuthPolicy::isAllowedOrigin(config_.accountsOrigin)) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("invalid_authorize_url"));
    }
    log(QStringLiteral("spotify sign-in started in the browser"));
    config_.opener.open(address);
    co_return Result<void>();
}

void SpotifyAuthService::cancelPendingAuthorization()
{
    pending_.reset();
}

QCoro::Task<Result<void>> SpotifyAuthService::handleCallback(QUrl callback)
{
    const std::stop_token lifetime = lifetime_.get_token();
    // The pending sign-in is taken before anything is checked. The same callback delivered twice
    // therefore gets "unexpected_callback" the second time, and a wrong state also uses up the
    // attempt.
    const std::optional<Pending> pending = std::exchange(pending_, std::nullopt);
    if (!pending) {
        co_return failure(SpotifyAuthPolicy::authDenied, QStringLiteral("unexpected_callback"));
    }
    const std::optional<QString> state = SpotifyAuthPolicy::callbackItem(callback, QStringLiteral("state"));
    // The state is compared before the error or code is read, so nothing from a callback that
    // belongs to another sign-in is acted on.
    if (!state || *state != pending->state) {
        co_return failure(SpotifyAuthPolicy::stateMismatch, QString());
    }
    if (const std::optional<QString> error = SpotifyAuthPolicy::callbackItem(callback, QStringLiteral("error"))) {
        co_return failure(SpotifyAuthPolicy::authDenied, *error);
    }
    const std::optional<QString> code = SpotifyAuthPolicy::callbackItem(callback, QStringLiteral("code"));
    if (!code) {
        co_return failure(SpotifyAuthPolicy::authDenied, QStringLiteral("missing_code"));
    }
    // The epoch is noted before the first wait, so a disconnect() during the keyring read or the
    // exchange makes storeTokens refuse the answer.
    const quint64 epoch = epoch_;
    const std::optional<QString> clientID = co_await storedClientID();
    if (lifetime.stop_requested()) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("cancelled"));
    }
    if (!clientID) {
        co_return failure(SpotifyAuthPolicy::missingClientID, QString());
    }
    const QByteArray form = SpotifyAuthPolicy::formBody({
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), *code},
        {QStringLiteral("redirect_uri"), QString::fromLatin1(SpotifyAuthPolicy::redirectURI)},
        {QStringLiteral("client_id"), *clientID},
        {QStringLiteral("code_verifier"), pending->verifier},
    });
    const Result<SpotifyAuthPolicy::TokenResponse> answer = co_await postToken(form);
    if (lifetime.stop_requested()) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("cancelled"));
    }
    if (!answer) {
        log(QStringLiteral("spotify sign-in failed: ") + answer.error().code);
        co_return tl::unexpected(answer.error());
    }
    const bool stored = co_await storeTokens(answer->accessToken, answer->expiresIn, answer->refreshToken, epoch);
    if (lifetime.stop_requested() || !stored) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("disconnected"));
    }
    // A refresh may come back without a new refresh token, but a first sign-in may not: there
    // would be nothing to renew the access token with.
    if (!answer->refreshToken || answer->refreshToken->isEmpty()) {
        co_return failure(SpotifyAuthPolicy::tokenFailed, QStringLiteral("missing_refresh_token"));
    }
    log(QStringLiteral("spotify sign-in finished"));
    co_return Result<void>();
}

QCoro::Task<Result<SpotifyAuthPolicy::TokenResponse>> SpotifyAuthService::postToken(QByteArray form)
{
    // Both kinds of form carry a credential, so the origin is checked here, at the one place that
    // sends them.
    if (!SpotifyAuthPolicy::isAllowedOrigin(config_.accountsOrigin)) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("insecure_origin"));
    }
    QUrl tokenURL = config_.accountsOrigin;
    tokenURL.setPath(QStringLiteral("/api/token"));
    QNetworkRequest request(tokenURL);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are not followed, so the form is not sent on to an address that has not passed the
    // origin check.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HttpOptions options;
    options.limits.maxBytes = SpotifyAuthPolicy::tokenBodyCap;
    options.limits.idleTimeout = tokenTimeout;
    options.limits.totalTimeout = tokenTimeout;
    // Passing the stop token lets the destructor end a transfer that is still running.
    const HttpResult reply = co_await Http::post(config_.network, request,
                                                 QByteArrayLiteral("application/x-www-form-urlencoded"), form,
                                                 config_.clock, lifetime_.get_token(), options);
    if (!reply) {
        switch (reply.error().kind) {
        // An oversized reply is treated like an unreadable one, a tokenFailed; the other transfer
        // failures are transient. The last two kinds leave the switch and report the network
        // error's name.
        case HttpFailure::Kind::tooLarge:
            co_return failure(SpotifyAuthPolicy::tokenFailed, QStringLiteral("decode_failed"));
        case HttpFailure::Kind::timedOut:
            co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("timed_out"));
        case HttpFailure::Kind::cancelled:
            co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("cancelled"));
        case HttpFailure::Kind::notHttp:
            co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("invalid_response"));
        case HttpFailure::Kind::redirectRefused:
        case HttpFailure::Kind::transport:
            break;
        }
        co_return failure(SpotifyAuthPolicy::transient, reply.error().networkErrorName());
    }
    co_return SpotifyAuthPolicy::tokenAnswer(reply->status, reply->body);
}

// Caches the access token at once, then writes the refresh token to the keyring. Returns false
// only when the answer must not count, because of a disconnect or the service's end; a keyring
// refusal still returns true, with the token held in memory.
QCoro::Task<bool> SpotifyAuthService::storeTokens(QString access, double expiresIn, std::optional<QString> refresh,
                                                  quint64 epoch)
{
    const std::stop_token lifetime = lifetime_.get_token();
    // An answer to a request begun before a disconnect stores nothing, or
    // the user would be signed in again at the next launch.
    if (epoch != epoch_) {
        log(QStringLiteral("spotify token answer after disconnect dropped"));
        co_return false;
    }
    accessToken_ = access;
    // With expiresIn 3600 the expiry lies 3,600,000 ms ahead, and cachedTokenOrRefresh stops using
    // the token 30 seconds before that. The one-year clamp in tokenAnswer keeps the cast in range.
    accessTokenExpiresAtMs_ = config_.clock.nowMs() + static_cast<qint64>(expiresIn * 1000.0);
    // An answer without a refresh token leaves the one already stored or held in use.
    if (!refresh || refresh->isEmpty()) {
        co_return true;
    }
    const QString service = config_.keychainService;
    const QString token = *refresh;
    const Result<void> saved =
        co_await KeychainStore::run([service, token] { return KeychainStore::save(service, kRefreshTokenAccount, token); });
    if (lifetime.stop_requested()) {
        co_return false;
    }
    if (epoch != epoch_) {
        // The disconnect's delete was queued behind this write and removes it.
        co_return false;
    }
    // A successful write drops the older held token, which would otherwise be preferred over the
    // newer one in the keyring.
    if (saved) {
        unsavedRefreshToken_.reset();
    } else {
        log(QStringLiteral("spotify refresh token held in memory: the keyring refused it"));
        unsavedRefreshToken_ = token;
    }
    co_return true;
}

QCoro::Task<Result<void>> SpotifyAuthService::retryUnsavedRefreshToken()
{
    if (!unsavedRefreshToken_) {
        co_return Result<void>();
    }
    const std::stop_token lifetime = lifetime_.get_token();
    const QString service = config_.keychainService;
    const QString token = *unsavedRefreshToken_;
    const Result<void> saved =
        co_await KeychainStore::run([service, token] { return KeychainStore::save(service, kRefreshTokenAccount, token); });
    // Success is returned without having been checked, because the caller looks at its own stop
    // token next.
    if (lifetime.stop_requested()) {
        co_return Result<void>();
    }
    // A newer token that arrived meanwhile stays held.
    if (saved && unsavedRefreshToken_ == token) {
        unsavedRefreshToken_.reset();
    }
    co_return saved;
}

// Contains no wait, so testing for a running refresh and starting one happen in a single turn and
// two callers cannot both start one. A forced refresh skips the cache but still joins a refresh
// that is already running.
SpotifyAuthService::TokenSource SpotifyAuthService::cachedTokenOrRefresh(bool forceRefresh)
{
    // The comparison is strict: a token expiring at 100,000 ms is used at 69,999 but not at
    // 70,000.
    if (!forceRefresh && accessToken_ && accessTokenExpiresAtMs_ > config_.clock.nowMs() + expiryLeewayMs) {
        return *accessToken_;
    }
    if (inFlightRefresh_) {
        return inFlightRefresh_;
    }
    // The slot is filled before the coroutine starts, as a QCoro task runs at once up to its first
    // wait. The returned task is dropped; the answer travels through the shared object.
    inFlightRefresh_ = std::make_shared<SharedRefresh>();
    runRefresh(inFlightRefresh_);
    return inFlightRefresh_;
}

void SpotifyAuthService::finishRefresh(const std::shared_ptr<SharedRefresh>& refresh)
{
    // After a disconnect the slot may hold a newer refresh, which a waiter of the old one must not
    // clear. With several waiters, the first to resume empties the slot and the rest find nothing
    // to do.
    if (inFlightRefresh_ == refresh) {
        inFlightRefresh_.reset();
    }
}

// Takes the pointer by value so that the shared object survives disconnect() emptying the slot,
// and its waiters still get an answer.
QCoro::Task<void> SpotifyAuthService::runRefresh(std::shared_ptr<SharedRefresh> refresh)
{
    const std::stop_token lifetime = lifetime_.get_token();
    Result<QString> answer = co_await refreshAccessToken();
    if (lifetime.stop_requested()) {
        // The destructor has answered every waiter already.
        co_return;
    }
    refresh->finish(std::move(answer));
}

QCoro::Task<Result<QString>> SpotifyAuthService::refreshAccessToken()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const quint64 epoch = epoch_;
    const auto cancelled = failure(SpotifyAuthPolicy::transient, QStringLiteral("cancelled"));
    const std::optional<QString> clientID = co_await storedClientID();
    if (lifetime.stop_requested()) {
        co_return cancelled;
    }
    if (!clientID) {
        co_return failure(SpotifyAuthPolicy::reconnectRequired, QString());
    }
    // The held token goes first: it is there because the keyring refused it, so the keyring may
    // still have an older one.
    std::optional<QString> refreshToken = unsavedRefreshToken_;
    if (!refreshToken) {
        const QString service = config_.keychainService;
        const Result<std::optional<QString>> stored =
            co_await KeychainStore::run([service] { return KeychainStore::load(service, kRefreshTokenAccount); });
        if (lifetime.stop_requested()) {
            co_return cancelled;
        }
        if (!stored) {
            // A keyring that cannot be read says nothing about the grant.
            co_return failure(SpotifyAuthPolicy::transient, stored.error().code);
        }
        refreshToken = *stored;
    }
    if (!refreshToken || refreshToken->isEmpty()) {
        co_return failure(SpotifyAuthPolicy::reconnectRequired, QString());
    }
    const Result<SpotifyAuthPolicy::TokenResponse> answer = co_await postToken(SpotifyAuthPolicy::formBody({
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), *refreshToken},
        {QStringLiteral("client_id"), *clientID},
    }));
    if (lifetime.stop_requested()) {
        co_return cancelled;
    }
    if (!answer) {
        // Only a refused grant asks the user to sign in again. Everything else becomes transient
        // and keeps its text: a 503 without a JSON body arrives as tokenFailed "http_503" and
        // leaves as transient "http_503".
        if (answer.error().code == QLatin1String(SpotifyAuthPolicy::reconnectRequired)) {
            co_return tl::unexpected(answer.error());
        }
        co_return failure(SpotifyAuthPolicy::transient, answer.error().message);
    }
    const bool stored = co_await storeTokens(answer->accessToken, answer->expiresIn, answer->refreshToken, epoch);
    if (lifetime.stop_requested()) {
        co_return cancelled;
    }
    // A disconnect came in during the request, so the new access token is withheld from the
    // waiters too.
    if (!stored) {
        co_return failure(SpotifyAuthPolicy::reconnectRequired, QStringLiteral("disconnected"));
    }
    co_return answer->accessToken;
}

QCoro::Task<Result<QString>> SpotifyAuthService::accessToken(bool forceRefresh)
{
    const std::stop_token lifetime = lifetime_.get_token();
    // The outcome is ignored on purpose: if the keyring refuses again, the token stays held and
    // the request can go on with it.
    co_await retryUnsavedRefreshToken();
    if (lifetime.stop_requested()) {
        co_return failure(SpotifyAuthPolicy::transient, QStringLiteral("cancelled"));
    }
    TokenSource source = cachedTokenOrRefresh(forceRefresh);
    if (const QString* cached = std::get_if<QString>(&source)) {
        co_return *cached;
    }
    const std::shared_ptr<SharedRefresh> refresh = std::get<std::shared_ptr<SharedRefresh>>(source);
    Result<QString> answer = co_await SharedRefresh::Awaiter(refresh);
    // Once the service is gone only locals may be used, so the slot is left alone and the answer
    // is returned from this frame.
    if (!lifetime.stop_requested()) {
        finishRefresh(refresh);
    }
    co_return answer;
}

QCoro::Task<void> SpotifyAuthService::disconnect()
{
    // All state in memory is cleared and the epoch raised before the only wait, so a caller that
    // runs during the keyring delete already sees the signed-out state.
    pending_.reset();
    accessToken_.reset();
    accessTokenExpiresAtMs_ = 0;
    unsavedRefreshToken_.reset();
    // The refresh in flight runs on, but its answer belongs to an old epoch.
    inFlightRefresh_.reset();
    ++epoch_;
    log(QStringLiteral("spotify sign-in forgotten"));
    const QString service = config_.keychainService;
    co_await KeychainStore::run([service] {
        (void)KeychainStore::remove(service, kRefreshTokenAccount);
        (void)KeychainStore::remove(service, kDisplayNameAccount);
        return true;
    });
}

} // namespace larkspin
