#pragma once

#include <QObject>
#include <QSslConfiguration>

#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

namespace larkspin {

class SubsonicCredentialsStore;
class SubsonicHeadersStore;
class SubsonicTrustCoordinator;

// The one network access manager every Subsonic transfer runs on, with its
// own TLS configuration: the system's trust, plus the trust coordinator's
// per-reply decision for certificates the system refuses. Redirects are
// followed only within the same origin, so custom headers never reach
// another host. It holds what every Subsonic request needs: the sign-in,
// the custom headers and the trust decisions (the objects are kept for its
// life). Main thread only.
class SubsonicSession : public QObject {
    Q_OBJECT
public:
    SubsonicSession(SubsonicTrustCoordinator& trust, SubsonicCredentialsStore& credentials,
                    SubsonicHeadersStore& headers, QObject* parent = nullptr);
    ~SubsonicSession() override;

    QNetworkAccessManager& manager() { return *manager_; }
    SubsonicTrustCoordinator& trust() { return trust_; }
    SubsonicCredentialsStore& credentials() { return credentials_; }
    SubsonicHeadersStore& headers() { return headers_; }

    // A GET request for the address with the TLS configuration, a 60 s
    // inactivity limit, same-origin redirects and the custom headers.
    QNetworkRequest makeRequest(const QUrl& url) const;

    static constexpr int requestTimeoutMs = 60'000;

private:
    const QSslConfiguration& tls() const;

    SubsonicTrustCoordinator& trust_;
    SubsonicCredentialsStore& credentials_;
    SubsonicHeadersStore& headers_;
    QNetworkAccessManager* manager_;
    mutable std::optional<QSslConfiguration> tls_;
};

} // namespace larkspin
