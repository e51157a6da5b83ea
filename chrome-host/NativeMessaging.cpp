/*
 * Frames JSON objects over file descriptors with blocking calls. Reading loops over a length, a
 * body and a parse, and hands each object on before the next is read; the first bad message or the
 * end of the stream stops it and gives the reason. Writing is split in two: one function builds
 * the frame, the other pushes the bytes out.
 */
#include "chrome-host/NativeMessaging.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

#include <cerrno>
#include <unistd.h>

namespace larkspin::NativeMessaging {

namespace {

// Reads exactly `count` bytes, asking each time for what is still missing.
bool readExact(int fd, char* into, qsizetype count)
{
    qsizetype have = 0;
    while (have < count) {
        const ssize_t n = ::read(fd, into + have, static_cast<size_t>(count - have));
        // A signal can interrupt the call before it moves data, which is not an end of input.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the other end closed. Bytes already read are abandoned, so a stream cut off
        // inside a message also counts as closed.
        if (n <= 0) {
            return false;
        }
        have += n;
    }
    return true;
}

} // namespace

QByteArray encode(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    out.append(body);
    return out;
}

ReadOutcome readMessages(int fd, const std::function<void(QJsonObject)>& deliver)
{
    for (;;) {
        char header[4];
        if (!readExact(fd, header, 4)) {
            return {ReadEnd::closed, 0};
        }
        const quint32 length = qFromLittleEndian<quint32>(header);
        // Checked before the body is allocated, so a bad prefix cannot demand up to 4 GB.
        if (length == 0 || length > kMaximumMessageBytes) {
            return {ReadEnd::invalidLength, length};
        }
        QByteArray body(static_cast<qsizetype>(length), Qt::Uninitialized);
        if (!readExact(fd, body.data(), body.size())) {
            return {ReadEnd::closed, 0};
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            return {ReadEnd::notAnObject, 0};
        }
        deliver(document.object());
    }
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Part of the frame may already be out when this fails.
        if (n <= 0) {
            return false;
        }
        written += n;
    }
    return true;
}

} // namespace larkspin::NativeMessaging
