#pragma once

#include "signin/OAuthConfig.h"
#include "core/SecureRandom.h"
#include "signin/StoredOAuthToken.h"
#include "core/async/Clock.h"
#include "sources/youtube/GoogleTokenPolicy.h"
#include "sources/youtube/YouTubeError.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

class KeychainTokenStore;
class Opener;

// The user's Google account for the YouTube catalogue: the browser sign-in
// (authorization code with PKCE, redirected to a one-shot loopback listener),
// and the tokens after it. Codes and refresh tokens go to the token backend,
// which holds the client secret, failing over across its addresses; without
// one, to Google's token endpoint as a public client. Only the refresh token
// is kept (in the keyring, through the token store).
//
// A main-thread object: every coroutine runs on the event loop, so the
// in-memory token has one owner and needs no lock.
class GoogleOAuthService : public QObject {
    Q_OBJECT
public:
    struct Endpoints {
        QString authorization; // the consent page
        QUrl token;            // the token endpoint, used only without a backend
    };
    static Endpoints googleEndpoints();
    // "openid", "email" and the YouTube read-only scope, in that order.
    static QStringList scopes();

    static constexpr Clock::Duration refreshLeeway = std::chrono::seconds(30);
    static constexpr Clock::Duration callbackWait = std::chrono::seconds(300);
    static constexpr Clock::Duration requestTimeout = std::chrono::seconds(60);
    static constexpr qint64 maxTokenAnswerBytes = 64 * 1024;

    struct Services {
        KeychainTokenStore& tokenStore;
        QNetworkAccessManager& network;
        Clock& clock;
        Opener& opener; // hands the consent page to the default browser
        OAuthConfig config;
        Endpoints endpoints = googleEndpoints();
        SecureRandom::Source random = SecureRandom::fill;
    };

    explicit GoogleOAuthService(Services services, QObject* parent = nullptr);
    ~GoogleOAuthService() override;

    // The interactive sign-in. On success the token is in cachedToken() and
    // its refresh token in the store. Stopping `token` ends the wait at once.
    QCoro::Task<YouTubeResult<StoredOAuthToken>> signIn(std::stop_token token = {});

    // A usable access token: the one in memory while it is more than 30 s from
    // expiry (no request, no keyring read), else a refreshed one.
    QCoro::Task<YouTubeResult<QString>> accessToken();

    // One refresh with the stored refresh token; saved in the store, not
    // adopted as cachedToken().
    QCoro::Task<YouTubeResult<StoredOAuthToken>> refreshAccessToken();

    // At start-up: refresh once when a grant is stored. The grant is given up
    // only when the server refused it for good; an outage, a captive portal's
    // page or an unreadable answer keeps it.
    QCoro::Task<> refreshIfNeededOnLaunch();

    // Forgets the tokens: at once in memory, then in the keyring. A refresh or
    // exchange still running stores nothing when it ends.
    QCoro::Task<Result<void>> signOut();

    const std::optional<StoredOAuthToken>& cachedToken() const { return cachedToken_; }

private:
    struct PendingAuth {
        QString redirectURI;
        QString verifier;
        QString state;
    };
    using TokenContext = GoogleTokenPolicy::TokenContext;
    using TokenResponse = GoogleTokenPolicy::TokenResponse;

    QCoro::Task<YouTubeResult<StoredOAuthToken>> exchangeCode(QString code, PendingAuth pending);
    // Saves a token answer unless a sign-out came since `epoch`.
    QCoro::Task<YouTubeResult<StoredOAuthToken>> keep(TokenResponse answer, std::optional<QString> refresh,
                                                      std::uint64_t epoch, TokenContext context);
    QCoro::Task<YouTubeResult<TokenResponse>> requestToken(TokenContext context, const char* backendPath,
                                                           QByteArray backendBody,
                                                           QList<QPair<QString, QString>> form,
                                                           std::stop_token alive);
    QCoro::Task<YouTubeResult<TokenResponse>> postOnce(QUrl url, QByteArray contentType, QByteArray body,
                                                       TokenContext context, std::stop_token alive);
    std::optional<QString> emailFor(const TokenResponse& answer) const;

    Services services_;
    std::optional<StoredOAuthToken> cachedToken_;
    // Bumped by every sign-out; a token request started before it keeps nothing.
    std::uint64_t signOutEpoch_ = 0;
    std::stop_source lifetime_;
};

} // namespace larkspin
