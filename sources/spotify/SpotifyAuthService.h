#pragma once

#include "core/SecureRandom.h"
#include "core/async/Clock.h"
#include "core/async/Result.h"
#include "sources/spotify/SpotifyAuthPolicy.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QNetworkAccessManager;

namespace larkspin {

class Opener;

// The Spotify Web API sign-in with the user's own Client ID: the
// authorisation-code flow with PKCE in the browser, back through
// "larkspin://spotify-callback". The refresh token lives in the keyring, the
// access token only here; concurrent requests share one refresh; a refresh
// token the keyring refused is held here and written again before the next
// token request. A code exchange or refresh that ends after disconnect()
// stores nothing: disconnect counts an epoch, and each exchange or refresh
// keeps the one it began in. Main thread; keyring calls run on its queue.
class SpotifyAuthService {
public:
    using Log = std::function<void(const QString& message)>;

    struct Config {
        // https, or loopback http in tests: a build setting.
        QUrl accountsOrigin;
        // The keyring service all items live under.
        QString keychainService;
        QNetworkAccessManager& network;
        Clock& clock;
        Opener& opener;
        Log log;
        SecureRandom::Source random = SecureRandom::fill;
    };

    static constexpr Clock::Duration tokenTimeout{60000};
    // An access token closer than this to its expiry is not used.
    static constexpr qint64 expiryLeewayMs = 30000;

    explicit SpotifyAuthService(Config config);
    ~SpotifyAuthService();

    // The stored Client ID, trimmed; none when absent or blank.
    QCoro::Task<std::optional<QString>> storedClientID();
    // A blank value changes nothing.
    QCoro::Task<void> saveClientID(QString value);
    QCoro::Task<bool> hasRefreshToken();

    // Opens the browser at the authorize address. Fails with
    // missing_client_id, or transient when no safe random value is available.
    QCoro::Task<Result<void>> beginAuthorization();
    // Drops a pending sign-in without an answer.
    void cancelPendingAuthorization();
    // Finishes the sign-in the browser came back from; any callback ends the
    // pending one, whatever its outcome.
    QCoro::Task<Result<void>> handleCallback(QUrl callback);
    // Forgets every token (the Client ID stays) and deletes the stored ones.
    QCoro::Task<void> disconnect();

    // What the Web API client asks for each request: the cached access token,
    // else the one shared refresh's answer. reconnect_required when there is
    // no Client ID or refresh token or the grant was refused; transient for
    // every other failure.
    QCoro::Task<Result<QString>> accessToken(bool forceRefresh);

private:
    class SharedRefresh;
    using TokenSource = std::variant<QString, std::shared_ptr<SharedRefresh>>;

    QCoro::Task<Result<void>> retryUnsavedRefreshToken();
    TokenSource cachedTokenOrRefresh(bool forceRefresh);
    void finishRefresh(const std::shared_ptr<SharedRefresh>& refresh);
    QCoro::Task<void> runRefresh(std::shared_ptr<SharedRefresh> refresh);
    QCoro::Task<Result<QString>> refreshAccessToken();
    QCoro::Task<Result<SpotifyAuthPolicy::TokenResponse>> postToken(QByteArray form);
    QCoro::Task<bool> storeTokens(QString access, double expiresIn, std::optional<QString> refresh, quint64 epoch);
    void log(const QString& message) const;

    Config config_;
    // Stopped in the destructor; every coroutine checks it after each wait.
    std::stop_source lifetime_;
    struct Pending {
        QString verifier;
        QString state;
    };
    std::optional<Pending> pending_;
    std::optional<QString> accessToken_;
    qint64 accessTokenExpiresAtMs_ = 0;
    std::shared_ptr<SharedRefresh> inFlightRefresh_;
    std::optional<QString> unsavedRefreshToken_;
    quint64 epoch_ = 0;
};

} // namespace larkspin
