/*
 * Translates between HTTP range fields and plain numbers for the relay, with no state of its own.
 * parseRange() and rangeHeader() are inverses: a player's field is taken apart and written anew in
 * one fixed spelling. The other functions read the server's answer and fall back to a default when
 * a field is missing.
 */
#include "sources/subsonic/SubsonicStreamPolicy.h"

#include <QRegularExpression>

namespace larkspin::SubsonicStreamPolicy {

std::optional<QByteArray> rangeHeader(qint64 offset, std::optional<qint64> length)
{
    if (offset < 0 || (length && *length < 1)) {
        return std::nullopt;
    }
    QByteArray header = "bytes=" + QByteArray::number(offset) + '-';
    if (length) {
        // The end of a range is inclusive: offset 100 and length 50 give "bytes=100-149".
        header += QByteArray::number(offset + *length - 1);
    }
    return header;
}

std::optional<ByteRange> parseRange(const QByteArray& header)
{
    // Eighteen digits at most always fit a qint64, so neither the conversions nor the length sum
    // below can overflow. A suffix range such as "bytes=-500" or a list of ranges doesn't match.
    static const QRegularExpression form(QStringLiteral(R"(^\s*bytes\s*=\s*(\d{1,18})\s*-\s*(\d{1,18})?\s*$)"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    ByteRange range;
    range.offset = match.captured(1).toLongLong();
    if (match.capturedLength(2) > 0) {
        const qint64 last = match.captured(2).toLongLong();
        if (last < range.offset) {
            return std::nullopt;
        }
        range.length = last - range.offset + 1;
    }
    return range;
}

qint64 totalLength(const QByteArray& contentRange, qint64 expectedLength)
{
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash >= 0) {
        const QByteArray text = contentRange.mid(slash + 1).trimmed();
        bool ok = false;
        const qint64 total = text.toLongLong(&ok);
        if (ok && total >= 0) {
            return total;
        }
    }
    return expectedLength < 0 ? -1 : expectedLength;
}

bool supportsByteRanges(int status, const QByteArray& acceptRanges)
{
    return status == 206 || acceptRanges.toLower().contains("bytes");
}

QByteArray contentType(const QByteArray& mimeType)
{
    const QByteArray trimmed = mimeType.trimmed();
    return trimmed.isEmpty() ? QByteArrayLiteral("audio/mpeg") : trimmed;
}

} // namespace larkspin::SubsonicStreamPolicy
