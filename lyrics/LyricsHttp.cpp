/*
 * Runs one GET as a coroutine and returns status, headers and body, or an error. Two timers, a
 * size limit and the caller's stop token can each end the transfer early by aborting the reply.
 * They share one record of the reason, which is read after the wait to choose the error. The
 * network manager and the clock are held by reference and must outlive the call.
 */
#include "lyrics/LyricsHttp.h"

#include "lyrics/LyricsProviderError.h"

#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace larkspin::LyricsHttp {

namespace {

// Why the transfer was aborted. An abort looks like an ordinary network error on the reply, so the
// reason has to be kept beside it.
enum class Stop { none, tooLarge, timedOut, cancelled };

QString errorName(QNetworkReply::NetworkError error)
{
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(int(error));
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError");
}

} // namespace

// Bypasses the cache in both directions, and neither sends nor stores cookies from the manager's
// jar.
QNetworkRequest makeGetRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

// An HTTP error status is not a failure here: a 404 comes back as a reply with status 404, for the
// caller to judge.
QCoro::Task<Result<LyricsHttpReply>> get(QNetworkAccessManager& network, QNetworkRequest request, Clock& clock,
                                         std::stop_token token, Limits limits)
{
    if (token.stop_requested()) {
        co_return tl::unexpected(LyricsCancellation::error());
    }
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QPointer<QNetworkReply> guard(reply.get());
    auto stop = std::make_shared<Stop>(Stop::none);
    QByteArray body;

    const auto abortWith = [guard, stop](Stop why) {
        // The first reason stands; a timer firing after a size abort does not change it.
        if (*stop == Stop::none) {
            *stop = why;
        }
        if (guard && guard->isRunning()) {
            guard->abort();
        }
    };
    // The idle limit starts anew when data arrives, while the total limit runs from the start, so
    // a slow trickle still ends.
    Clock::TimerHandle idleTimer = clock.after(limits.idleTimeout, [=] { abortWith(Stop::timedOut); });
    Clock::TimerHandle totalTimer = clock.after(limits.totalTimeout, [=] { abortWith(Stop::timedOut); });

    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&, guard] {
        const QVariant declared = guard->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 length = declared.toLongLong(&ok);
        // A declared length over the limit ends the transfer before the body is read. The header
        // may be absent or wrong, so the bytes are counted as they arrive too.
        if (ok && length > limits.maxBytes) {
            abortWith(Stop::tooLarge);
        } else if (ok && length > 0) {
            body.reserve(qsizetype(std::min(length, limits.maxBytes)));
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&, guard] {
        idleTimer = clock.after(limits.idleTimeout, [=] { abortWith(Stop::timedOut); });
        const qint64 available = guard->bytesAvailable();
        // Checked before reading: with a limit of 1000, 900 held and 200 waiting, nothing more is
        // appended. Exactly 1000 passes.
        if (body.size() + available > limits.maxBytes) {
            abortWith(Stop::tooLarge);
            return;
        }
        body.append(guard->read(available));
    });
    // The stop callback may run inside the canceller's call stack: the abort
    // is posted so the awaiting coroutine resumes from the event loop.
    std::stop_callback onStop(token, [guard, stop] {
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, stop] {
                if (*stop == Stop::none) {
                    *stop = Stop::cancelled;
                }
                // The reply may have finished or been deleted between the posting and this call.
                if (guard && guard->isRunning()) {
                    guard->abort();
                }
            },
            Qt::QueuedConnection);
    });

    co_await qCoro(reply.get()).waitForFinished();
    idleTimer.cancel();
    totalTimer.cancel();
    // The handlers capture locals by reference and must not run once these go out of scope.
    QObject::disconnect(reply.get(), nullptr, nullptr, nullptr);

    // Stop reasons come before the status, because an aborted reply can already carry a 200. The
    // token is tested too, as its posted abort may not have run yet.
    if (*stop == Stop::cancelled || token.stop_requested()) {
        co_return tl::unexpected(LyricsCancellation::error());
    }
    if (*stop == Stop::tooLarge) {
        co_return tl::unexpected(LyricsProviderError::responseTooLarge().toError());
    }
    if (*stop == Stop::timedOut) {
        co_return tl::unexpected(LyricsProviderError::network(QStringLiteral("timed-out")).toError());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP response arrived; the reply's own error, if it has one, names the
    // cause.
    if (!status.isValid()) {
        if (reply->error() == QNetworkReply::NoError) {
            co_return tl::unexpected(LyricsProviderError::invalidResponse().toError());
        }
        co_return tl::unexpected(LyricsProviderError::network(errorName(reply->error())).toError());
    }
    // Bytes may still be waiting in the reply after the last readyRead, and they count towards the
    // same limit.
    const qint64 rest = reply->bytesAvailable();
    if (body.size() + rest > limits.maxBytes) {
        co_return tl::unexpected(LyricsProviderError::responseTooLarge().toError());
    }
    body.append(reply->readAll());

    LyricsHttpReply out;
    out.status = status.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        // Names are lowercased, so look headers up in lower case.
        out.headers.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(value));
    }
    out.data = std::move(body);
    co_return out;
}

} // namespace larkspin::LyricsHttp
