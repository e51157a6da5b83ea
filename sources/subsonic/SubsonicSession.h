#pragma once

#include <QObject>
#include <QSslConfiguration>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

namespace larkspin {

class SubsonicTrustCoordinator;

// The one network access manager every Subsonic transfer runs on, with its
// own TLS configuration: the system's trust, plus the trust coordinator's
// per-reply decision for certificates the system refuses. Redirects are
// followed only within the same origin, so custom headers never reach
// another host. Main thread only.
class SubsonicSession : public QObject {
    Q_OBJECT
public:
    explicit SubsonicSession(SubsonicTrustCoordinator& trust, QObject* parent = nullptr);
    ~SubsonicSession() override;

    // The application's session, made on first use over the shared coordinator.
    static SubsonicSession& shared();

    QNetworkAccessManager& manager() { return *manager_; }
    SubsonicTrustCoordinator& trust() { return trust_; }

    // A GET request for the address with the TLS configuration, a 60 s
    // inactivity limit, same-origin redirects and the custom headers.
    QNetworkRequest makeRequest(const QUrl& url) const;

    static constexpr int requestTimeoutMs = 60'000;

private:
    SubsonicTrustCoordinator& trust_;
    QNetworkAccessManager* manager_;
    QSslConfiguration tls_;
};

} // namespace larkspin
