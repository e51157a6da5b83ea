#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Rules of relaying one audio stream range by range.
namespace larkspin::SubsonicStreamPolicy {

// "bytes=<offset>-" for the rest of the resource, else
// "bytes=<offset>-<offset+length-1>". None for a negative offset or a
// length below 1.
std::optional<QByteArray> rangeHeader(qint64 offset, std::optional<qint64> length);

// A player's "Range" header of one "bytes=a-" or "bytes=a-b" range (b >= a),
// as offset and optional length; none for anything else.
struct ByteRange {
    qint64 offset = 0;
    std::optional<qint64> length;
};
std::optional<ByteRange> parseRange(const QByteArray& header);

// The whole resource's length: the number after the last "/" of
// "Content-Range" when it is a whole number of at least 0; otherwise (no
// field, "*", negative, not a number, out of range) the expected length
// (-1 when unknown).
qint64 totalLength(const QByteArray& contentRange, qint64 expectedLength);

// 206 answers, and answers whose "Accept-Ranges" names "bytes".
bool supportsByteRanges(int status, const QByteArray& acceptRanges);

// The answer's media type, "audio/mpeg" when it gives none.
QByteArray contentType(const QByteArray& mimeType);

} // namespace larkspin::SubsonicStreamPolicy
