/*
 * Works out names and verdicts for cover art without any network or file access. References and
 * ids become cover ids, cache file names and lookup keys, while downloaded bytes are judged as
 * being a picture at all or a probable stock cover. The functions share no state and can be called
 * in any order.
 */
#include "sources/subsonic/SubsonicArtworkPolicy.h"

#include "core/Normalizer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSet>

namespace larkspin::SubsonicArtworkPolicy {

// "subsonic-cover:al-12" gives "al-12". The prefix is matched with its case, and a marker with
// nothing after it gives none.
std::optional<QString> parseCoverMarker(const QString& reference)
{
    static const QString prefix = QStringLiteral("subsonic-cover:");
    const QString trimmed = reference.trimmed();
    if (!trimmed.startsWith(prefix)) {
        return std::nullopt;
    }
    const QString id = trimmed.mid(prefix.size());
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// Bytes that are empty or do not decode answer false, so only a picture that was really measured
// can be called a default.
bool isLikelyDefaultSubsonicCoverArt(const QByteArray& data)
{
    if (data.isEmpty()) {
        return false;
    }
    QImage image;
    if (!image.loadFromData(data) || image.isNull()) {
        return false;
    }
    constexpr int side = 24;
    QImage sample(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (sample.isNull()) {
        return false;
    }
    sample.fill(Qt::transparent);
    {
        QPainter painter(&sample);
        // Without smoothing the scaling picks existing pixels instead of blending them, which
        // would add colours to the count below.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, side, side), image);
    }
    qint64 sumR = 0;
    qint64 sumG = 0;
    qint64 sumB = 0;
    int counted = 0;
    int blue = 0;
    int warm = 0;
    QSet<int> keys;
    for (int y = 0; y < side; ++y) {
        const uchar* row = sample.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            const int r = row[x * 4];
            const int g = row[x * 4 + 1];
            const int b = row[x * 4 + 2];
            const int a = row[x * 4 + 3];
            // Nearly transparent pixels carry no usable colour and would pull the means towards
            // black.
            if (a <= 9) {
                continue;
            }
            ++counted;
            sumR += r;
            sumG += g;
            sumB += b;
            // Each channel falls into 8 steps of 32, packed into one number: (40, 100, 200) gives
            // 1 * 64 + 3 * 8 + 6 = 94. The same pixel counts as blue, since 200 > 64 and 200 >
            // 116.
            keys.insert((r / 32) * 64 + (g / 32) * 8 + (b / 32));
            if (b > r + 24 && b > g + 16) {
                ++blue;
            }
            if (r > b + 20 || g > b + 18) {
                ++warm;
            }
        }
    }
    // Guards the divisions below when the whole sample is transparent.
    if (counted == 0) {
        return false;
    }
    const double n = counted;
    const double meanR = double(sumR) / n;
    const double meanG = double(sumG) / n;
    const double meanB = double(sumB) / n;
    // All conditions must hold. A flat blue picture fails with its single colour key; of 576
    // opaque pixels at least 346 must be blue and at most 80 warm.
    return keys.size() >= 8 && keys.size() <= 28 && meanB >= 150 && meanR <= 60 && meanG >= 50 && meanG <= 130
           && meanB - meanR > 28 && meanB - meanG > 20 && double(blue) / n >= 0.6 && double(warm) / n <= 0.14;
}

QString cacheFileName(const QUrl& serverURL, const QString& coverArtId)
{
    const QString host = serverURL.host();
    const QString base = host.isEmpty() ? serverURL.toString(QUrl::FullyEncoded) : host;
    return Normalizer::stableHash(base + QLatin1Char('|') + coverArtId) + QStringLiteral(".jpg");
}

// The id keeps its case; the other three are lower-cased, so " Artist " and "artist" give the same
// key.
QString fallbackKey(const QString& trackID, const QString& artist, const QString& title, const QString& album)
{
    const QString id = trackID.trimmed();
    const QString material = !id.isEmpty() ? id
                                           : artist.trimmed().toLower() + QLatin1Char('|') + title.trimmed().toLower()
                                                 + QLatin1Char('|') + album.trimmed().toLower();
    return QStringLiteral("subsonic-itunes-") + Normalizer::stableHash(material);
}

// Asks only for the format and does not decode the picture, so a cut-off file can still pass.
bool looksLikeImage(const QByteArray& data)
{
    if (data.isEmpty()) {
        return false;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

} // namespace larkspin::SubsonicArtworkPolicy
