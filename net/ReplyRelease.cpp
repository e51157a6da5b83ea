/*
 * Disposes of a reply: a finished one is only scheduled for deletion, while a running one is kept
 * alive by handlers attached to it.
 */
#include "net/ReplyRelease.h"

#include <QNetworkReply>

#include <memory>

namespace larkspin {

void releaseReply(QNetworkReply* reply)
{
    if (!reply->isRunning()) {
        reply->deleteLater();
        return;
    }
    auto dropped = std::make_shared<qint64>(0);
    const auto drop = [reply, dropped] {
        *dropped += reply->skip(reply->bytesAvailable());
        if (*dropped > releaseDiscardLimit && reply->isRunning()) {
            // Disconnected first so that abort() does not run the finished handler below.
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drop);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        reply->disconnect();
        reply->deleteLater();
    });
    // Bytes buffered before the connection may raise no further readyRead, so they are dropped
    // now.
    drop();
}

} // namespace larkspin
