#pragma once

// The Google side of a test: the token backend, Google's token endpoint and
// the Data API as scriptable loopback servers, a browser that only records
// what it was asked to open, a manual clock, and the sign-in service over a
// token store. Header-only, shared by the unit and integration tests.

#include "signin/KeychainTokenStore.h"
#include "core/async/ManualClock.h"
#include "platform/Opener.h"
#include "sources/youtube/GoogleOAuthService.h"
#include "sources/youtube/YouTubeAPIService.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/FreePort.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace larkspin::test {

class RecordingBrowser final : public Opener {
public:
    QList<QUrl> opened;
    bool answer = true;
    bool open(const QUrl& address) override
    {
        opened.append(address);
        return answer;
    }
};

// Runs a task in the background and keeps its result for the test to wait on.
template <typename T>
class Pending {
public:
    explicit Pending(QCoro::Task<T> task) { run(std::move(task)); }
    std::optional<T> result;
    bool finish(int timeoutMs = 10000) { return waitUntil([this] { return result.has_value(); }, timeoutMs); }

private:
    QCoro::Task<> run(QCoro::Task<T> task) { result = co_await std::move(task); }
};

inline LoopbackHttpServer::Reply jsonReply(int status, const QByteArray& body,
                                           QList<QPair<QByteArray, QByteArray>> headers = {})
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.reason = status < 300 ? "OK" : "Error";
    reply.body = body;
    reply.headers = std::move(headers);
    reply.headers.append(qMakePair(QByteArray("Content-Type"),
                                   QByteArray(body.startsWith('<') ? "text/html" : "application/json")));
    return reply;
}

inline QByteArray tokenAnswer(const QString& access, std::optional<QString> refresh = std::nullopt,
                              double expiresIn = 3600, std::optional<QString> email = std::nullopt)
{
    QJsonObject object{{QStringLiteral("access_token"), access}, {QStringLiteral("expires_in"), expiresIn}};
    if (refresh) {
        object.insert(QStringLiteral("refresh_token"), *refresh);
    }
    if (email) {
        object.insert(QStringLiteral("email"), *email);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An address on this machine where nothing listens.
inline QString closedLoopbackAddress() { return QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort()); }

struct GoogleWorld {
    LoopbackHttpServer backend;
    LoopbackHttpServer google;
    QNetworkAccessManager network;
    ManualClock clock;
    RecordingBrowser browser;
    KeychainTokenStore store;
    std::unique_ptr<GoogleOAuthService> oauth;

    // `backends`: the token backend's base addresses in order (the default,
    // then the fallback); none sends tokens to the fake Google endpoint.
    void makeService(QStringList backends = {}, QString clientID = QStringLiteral("client-1.apps"))
    {
        OAuthConfig::BundleValues values;
        values.clientID = clientID;
        values.defaultBackendBaseURL = backends.value(0);
        values.fallbackBackendBaseURL = backends.value(1);
        oauth = std::make_unique<GoogleOAuthService>(GoogleOAuthService::Services{
            store, network, clock, browser, OAuthConfig(values),
            GoogleOAuthService::Endpoints{google.url(QStringLiteral("/o/oauth2/v2/auth")).toString(),
                                          google.url(QStringLiteral("/token"))}});
    }
    QString backendBase() const { return backend.baseUrl().toString(); }

    // The catalogue over the service made last, with the same backends; the
    // Data API and the thumbnails on the fake Google server.
    std::unique_ptr<YouTubeAPIService> makeCatalogue(YouTubeSearchAllowance& allowance, QStringList backends = {})
    {
        OAuthConfig::BundleValues values;
        values.clientID = QStringLiteral("client-1.apps");
        values.defaultBackendBaseURL = backends.value(0);
        values.fallbackBackendBaseURL = backends.value(1);
        return std::make_unique<YouTubeAPIService>(YouTubeAPIService::Services{
            *oauth, allowance, network, clock, OAuthConfig(values),
            YouTubeAPIService::Endpoints{google.url(QStringLiteral("/youtube/v3/")), QStringLiteral("https://thumbs")}});
    }

    // A grant kept in the keyring from an earlier run, which the token
    // backend refreshes to "access-b".
    void keepGrant(FakeKeychainBackend& keychain)
    {
        keychain.put(store.service(), QStringLiteral("google_refresh_token"), "1//grant");
        backend.on(QStringLiteral("/api/oauth/refresh"), jsonReply(200, tokenAnswer("access-b")));
    }

    // Plays the browser: waits for the consent page to be opened, then sends
    // the redirect to the listener with a real HTTP client, adding `extra` to
    // the query the state came with. Empty on success, else what went wrong.
    QString answerConsent(const QString& extra, std::optional<QString> state = std::nullopt)
    {
        if (!waitUntil([this] { return !browser.opened.isEmpty(); })) {
            return QStringLiteral("no consent page was opened");
        }
        const QUrlQuery consent(browser.opened.last());
        QUrl redirect(consent.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        redirect.setQuery(extra + QStringLiteral("&state=")
                          + state.value_or(consent.queryItemValue(QStringLiteral("state"))));
        QNetworkReply* reply = network.get(QNetworkRequest(redirect));
        const bool done = waitUntil([reply] { return reply->isFinished(); });
        reply->deleteLater();
        return done ? QString() : QStringLiteral("the listener did not answer");
    }
};

} // namespace larkspin::test
