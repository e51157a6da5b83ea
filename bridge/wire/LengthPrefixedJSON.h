#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>
#include <variant>

class QIODevice;

namespace larkspin {

struct YouTubeBridgeMessage;

// Framing of the loopback link: a 4-byte unsigned big-endian length, then
// exactly that many bytes of JSON. No magic, no terminator.
namespace LengthPrefixedJSON {

enum class FrameErrorKind { invalidLength, exceedsMaximum, noData };

struct FrameError {
    FrameErrorKind kind = FrameErrorKind::noData;
    qint64 length = 0; // the offending length for the first two kinds

    bool operator==(const FrameError&) const = default;
};

QString describe(const FrameError& error);

// Header followed by body. Fails for a body whose length does not fit 32 bits.
Result<QByteArray> frame(const QByteArray& body);
// The message's compact JSON as one frame; the encoder's error unchanged.
Result<QByteArray> encode(const YouTubeBridgeMessage& message);
// Writes the object's compact JSON as one frame on the device, nothing at all
// when the body is larger than `maximumBytes` (no peer of the bridge reads a
// longer one, and the app drops the link over it) or cannot be framed. The
// bytes handed to the device, or why none were; a device that refuses the
// write fails with its own error text.
Result<qint64> write(const QJsonObject& object, QIODevice& device, qint64 maximumBytes);
// Writes the message as one frame; nothing at all when encoding fails.
// Answers whether the frame was handed to the device.
bool send(const YouTubeBridgeMessage& message, QIODevice& device);

} // namespace LengthPrefixedJSON

// Incremental reader of frames from a byte stream. Bytes are appended as they
// arrive; next() cuts whole frame bodies off the front. A header that announces
// 0 or more than the maximum fails the stream at once, before its body is
// gathered, and the decoder stays failed: the stream cannot be resynchronised.
class FrameDecoder {
public:
    using Next = std::variant<std::monostate, QByteArray, LengthPrefixedJSON::FrameError>;

    explicit FrameDecoder(qint64 maximumBytes);

    void append(const QByteArray& bytes);
    // monostate: more bytes needed; QByteArray: one body; FrameError: failed.
    Next next();
    // The stream ended: noData when a header or body was incomplete.
    std::optional<LengthPrefixedJSON::FrameError> finish() const;

    bool hasPartialFrame() const { return !m_buffer.isEmpty(); }
    qsizetype buffered() const { return m_buffer.size() - m_offset; }
    bool failed() const { return m_failure.has_value(); }

private:
    qint64 m_maximum;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    std::optional<LengthPrefixedJSON::FrameError> m_failure;
};

} // namespace larkspin
