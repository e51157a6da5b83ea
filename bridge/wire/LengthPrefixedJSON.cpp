/*
 * Writes and reads JSON bodies behind a 4-byte length. On the way out, encode() and write() make
 * the body and frame() puts the header before it. On the way in, append() gathers bytes and next()
 * is called until it asks for more or fails; finish() then tells whether the stream ended between
 * frames.
 */
#include "bridge/wire/LengthPrefixedJSON.h"

#include "bridge/wire/WireReader.h"
#include "bridge/wire/YouTubeBridgeMessage.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QtEndian>

namespace larkspin {

namespace LengthPrefixedJSON {

QString describe(const FrameError& error)
{
    switch (error.kind) {
    case FrameErrorKind::invalidLength:
        return QStringLiteral("invalidLength(%1)").arg(error.length);
    case FrameErrorKind::exceedsMaximum:
        return QStringLiteral("exceedsMaximum(%1)").arg(error.length);
    case FrameErrorKind::noData:
        break;
    }
    return QStringLiteral("noData");
}

Result<QByteArray> frame(const QByteArray& body)
{
    if (static_cast<quint64>(body.size()) > 0xFFFFFFFFull) {
        return fail(QString(WireJson::kEncodingError), QStringLiteral("The frame body is too large."));
    }
    QByteArray out(4, Qt::Uninitialized);
    // A body of 300 bytes gets the header 00 00 01 2C.
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    out.append(body);
    return out;
}

Result<QByteArray> encode(const YouTubeBridgeMessage& message)
{
    auto body = message.toJsonBytes();
    if (!body) {
        return tl::unexpected<Error>(body.error());
    }
    return frame(*body);
}

Result<qint64> write(const QJsonObject& object, QIODevice& device, qint64 maximumBytes)
{
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The limit covers the body without its header, as the decoder counts it, and is tested before
    // the device is touched.
    if (body.size() > maximumBytes) {
        return fail(QString(WireJson::kEncodingError),
                    QStringLiteral("A frame of %1 bytes is over the limit of %2.").arg(body.size()).arg(maximumBytes));
    }
    const auto bytes = frame(body);
    if (!bytes) {
        return tl::unexpected<Error>(bytes.error());
    }
    // The count includes the header, so a 300-byte body gives 304. A short write is returned as
    // its count, not as an error.
    const qint64 written = device.write(*bytes);
    if (written < 0) {
        return fail(QString(WireJson::kEncodingError), device.errorString());
    }
    return written;
}

bool send(const YouTubeBridgeMessage& message, QIODevice& device)
{
    const auto bytes = encode(message);
    if (!bytes) {
        return false;
    }
    return device.write(*bytes) == bytes->size();
}

} // namespace LengthPrefixedJSON

FrameDecoder::FrameDecoder(qint64 maximumBytes) : m_maximum(maximumBytes) {}

void FrameDecoder::append(const QByteArray& bytes)
{
    if (m_failure) {
        return; // a failed stream is never read again
    }
    // The read part is cut off only once it fills half the buffer, so many small frames do not
    // each move the rest: a 100-byte buffer is moved at offset 50, not at 49.
    if (m_offset > 0 && m_offset >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

FrameDecoder::Next FrameDecoder::next()
{
    using namespace LengthPrefixedJSON;
    if (m_failure) {
        return *m_failure;
    }
    const qsizetype available = m_buffer.size() - m_offset;
    if (available < 4) {
        if (available == 0) {
            m_buffer.clear();
            m_offset = 0;
        }
        return std::monostate{};
    }
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (length < 1) {
        m_failure = FrameError{FrameErrorKind::invalidLength, 0};
        return *m_failure;
    }
    // Tested before the body is waited for, so a huge announced length cannot make the buffer grow
    // towards it.
    if (static_cast<qint64>(length) > m_maximum) {
        m_failure = FrameError{FrameErrorKind::exceedsMaximum, static_cast<qint64>(length)};
        return *m_failure;
    }
    // The offset stays on the header, which is read again next time. With 204 bytes there and 300
    // announced, 200 body bytes are too few.
    if (available - 4 < static_cast<qsizetype>(length)) {
        return std::monostate{};
    }
    QByteArray body = m_buffer.mid(m_offset + 4, static_cast<qsizetype>(length));
    m_offset += 4 + static_cast<qsizetype>(length);
    // hasPartialFrame() looks at the buffer alone, so a fully read buffer must be emptied here.
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return body;
}

std::optional<LengthPrefixedJSON::FrameError> FrameDecoder::finish() const
{
    if (m_failure) {
        return m_failure;
    }
    // Whole frames not yet taken count as unread too, so call next() until it has no more before
    // asking.
    if (m_buffer.size() - m_offset > 0) {
        return LengthPrefixedJSON::FrameError{LengthPrefixedJSON::FrameErrorKind::noData, 0};
    }
    return std::nullopt;
}

} // namespace larkspin
