#include "sources/subsonic/SubsonicSession.h"

#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace larkspin {

SubsonicSession::SubsonicSession(SubsonicTrustCoordinator& trust, SubsonicCredentialsStore& credentials,
                                 SubsonicHeadersStore& headers, QObject* parent)
    : QObject(parent), trust_(trust), credentials_(credentials), headers_(headers), manager_(new QNetworkAccessManager(this))
{
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    connect(manager_, &QNetworkAccessManager::sslErrors, this,
            [this](QNetworkReply* reply, const QList<QSslError>& errors) { trust_.handleSslErrors(reply, errors); });
}

SubsonicSession::~SubsonicSession() = default;

// Made on the first request rather than with the session, which the app
// makes at launch: the system's configuration loads Qt's TLS plugin and the
// TLS library behind it, a tenth of the main thread's start-up, for a
// server that may never be asked.
const QSslConfiguration& SubsonicSession::tls() const
{
    if (!tls_) {
        tls_ = QSslConfiguration::defaultConfiguration();
        tls_->setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    return *tls_;
}

QNetworkRequest SubsonicSession::makeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls());
    request.setTransferTimeout(requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    headers_.apply(request);
    return request;
}

} // namespace larkspin
