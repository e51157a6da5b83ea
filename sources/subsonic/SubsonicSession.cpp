#include "sources/subsonic/SubsonicSession.h"

#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace larkspin {

SubsonicSession::SubsonicSession(SubsonicTrustCoordinator& trust, SubsonicCredentialsStore& credentials,
                                 SubsonicHeadersStore& headers, QObject* parent)
    : QObject(parent), trust_(trust), credentials_(credentials), headers_(headers), manager_(new QNetworkAccessManager(this)),
      tls_(QSslConfiguration::defaultConfiguration())
{
    tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    connect(manager_, &QNetworkAccessManager::sslErrors, this,
            [this](QNetworkReply* reply, const QList<QSslError>& errors) { trust_.handleSslErrors(reply, errors); });
}

SubsonicSession::~SubsonicSession() = default;

QNetworkRequest SubsonicSession::makeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls_);
    request.setTransferTimeout(requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    headers_.apply(request);
    return request;
}

} // namespace larkspin
