#include "sources/subsonic/SubsonicSession.h"

#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace larkspin {

SubsonicSession::SubsonicSession(SubsonicTrustCoordinator& trust, QObject* parent)
    : QObject(parent), trust_(trust), manager_(new QNetworkAccessManager(this)),
      tls_(QSslConfiguration::defaultConfiguration())
{
    tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    connect(manager_, &QNetworkAccessManager::sslErrors, this,
            [this](QNetworkReply* reply, const QList<QSslError>& errors) { trust_.handleSslErrors(reply, errors); });
}

SubsonicSession::~SubsonicSession() = default;

SubsonicSession& SubsonicSession::shared()
{
    static SubsonicSession* instance = new SubsonicSession(SubsonicTrustCoordinator::shared(), qApp);
    return *instance;
}

QNetworkRequest SubsonicSession::makeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls_);
    request.setTransferTimeout(requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    SubsonicHeadersStore::apply(request);
    return request;
}

} // namespace larkspin
