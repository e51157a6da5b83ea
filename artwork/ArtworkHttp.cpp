#include "artwork/ArtworkHttp.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace larkspin::ArtworkHttp {

namespace {

struct Transfer {
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
};

} // namespace

bool isAllowedUrl(const QUrl& url, const QStringList& plainHttpHosts)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("http")
        && plainHttpHosts.contains(url.host(), Qt::CaseInsensitive);
}

QCoro::Task<Result<Reply>> get(QNetworkAccessManager& network, Clock& clock, QNetworkRequest request,
                               Limits limits, std::stop_token stop)
{
    const QUrl url = request.url();
    if (!url.isValid() || url.host().isEmpty()) {
        co_return fail(QString::fromLatin1(kInvalidUrl), QStringLiteral("Not a valid address."));
    }
    if (!isAllowedUrl(url, limits.plainHttpHosts)) {
        co_return fail(QString::fromLatin1(kInsecureUrl),
                       QStringLiteral("Only secure (https) addresses are fetched."));
    }
    if (stop.stop_requested()) {
        co_return fail(QString::fromLatin1(kCancelled), QStringLiteral("Cancelled."));
    }
    // Every hop of a redirect must pass the same address rule.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network.get(request), [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* raw = reply.get();
    auto transfer = std::make_shared<Transfer>();
    const qint64 maxBytes = limits.maxBytes;

    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, hosts = limits.plainHttpHosts](const QUrl& to) {
        if (isAllowedUrl(to, hosts)) {
            emit raw->redirectAllowed();
        } else {
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, transfer, maxBytes] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            transfer->tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, transfer, maxBytes] {
        if (transfer->tooLarge) {
            return;
        }
        transfer->body += raw->read(maxBytes + 1 - transfer->body.size());
        if (transfer->body.size() > maxBytes) {
            transfer->tooLarge = true;
            transfer->body.clear();
            raw->abort();
        }
    });

    QPointer<QNetworkReply> guard(raw);
    auto timer = clock.after(limits.timeout, [guard, transfer] {
        transfer->timedOut = true;
        if (guard) {
            guard->abort();
        }
    });
    std::stop_callback onStop(stop, [guard] {
        if (guard) {
            guard->abort();
        }
    });

    if (!raw->isFinished()) {
        co_await qCoro(raw).waitForFinished();
    }
    timer.cancel();

    if (!transfer->tooLarge && raw->bytesAvailable() > 0) {
        transfer->body += raw->read(maxBytes + 1 - transfer->body.size());
        transfer->tooLarge = transfer->body.size() > maxBytes;
    }
    if (transfer->tooLarge) {
        co_return fail(QString::fromLatin1(kTooLarge), QStringLiteral("The answer was too large."));
    }
    if (transfer->timedOut) {
        co_return fail(QString::fromLatin1(kTimeout), QStringLiteral("The request timed out."));
    }
    if (stop.stop_requested()) {
        co_return fail(QString::fromLatin1(kCancelled), QStringLiteral("Cancelled."));
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        co_return fail(QString::fromLatin1(kNetwork), raw->errorString());
    }
    co_return Reply{status.toInt(), std::move(transfer->body)};
}

} // namespace larkspin::ArtworkHttp
