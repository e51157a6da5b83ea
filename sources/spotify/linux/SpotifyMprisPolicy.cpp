/*
 * Translates between the player's D-Bus values and the app's own terms, without keeping any state.
 * rawReading takes the whole property map and fills a raw reading through small helpers that check
 * each value's type first, so an odd value becomes an empty text or 0 and does not spoil the rest.
 * trackURI and trackObjectPath read the same metadata entry for opposite ends: one makes an
 * address for the app, the other a path to send back to the player. seconds and microseconds
 * convert times in and out.
 */
#include "sources/spotify/linux/SpotifyMprisPolicy.h"

#include <QDBusObjectPath>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <limits>

namespace larkspin::SpotifyMprisPolicy {

namespace {

// A strict check: toString alone would turn a number into text as well.
QString text(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The id may come as an object path or as a plain string; both are brought to text here so that
// the callers need not care.
QString trackIdText(const QVariant& value)
{
    if (value.typeId() == qMetaTypeId<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return text(value);
}

std::optional<qint64> wholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above the signed range are held at its maximum; a plain cast would turn them
        // negative.
        return v > static_cast<qulonglong>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                : static_cast<qint64>(v);
    }
    case QMetaType::Double: {
        const double v = value.toDouble();
        // The limit lies just below the largest qint64, about 9.22e18, so the cast further down
        // stays in range. The fraction is cut off, not rounded.
        if (!std::isfinite(v) || std::fabs(v) > 9.0e18) {
            return std::nullopt;
        }
        return static_cast<qint64>(v);
    }
    default:
        return std::nullopt;
    }
}

double seconds(const QVariant& microsecondsValue)
{
    const std::optional<qint64> us = wholeNumber(microsecondsValue);
    // 215000000 gives 215.0; a negative, missing or unreadable value gives 0.0.
    return us && *us > 0 ? static_cast<double>(*us) / 1.0e6 : 0.0;
}

QString fromPath(const QString& path)
{
    static const QRegularExpression form(QStringLiteral("^/com/spotify/(track|episode)/([A-Za-z0-9]+)$"));
    const QRegularExpressionMatch m = form.match(path);
    // "/com/spotify/track/abc123" becomes "spotify:track:abc123".
    return m.hasMatch() ? QStringLiteral("spotify:") + m.captured(1) + QLatin1Char(':') + m.captured(2) : QString();
}

QString fromWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != QLatin1String("open.spotify.com")) {
        return {};
    }
    // path() leaves out the query, so share parameters after the id do no harm. Exactly two parts
    // are wanted: "/track/abc123" reads, a path with a further folder in front does not. The id's
    // characters are not looked at here; trackURI checks the result.
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2 || (parts[0] != QLatin1String("track") && parts[0] != QLatin1String("episode"))) {
        return {};
    }
    return QStringLiteral("spotify:") + parts[0] + QLatin1Char(':') + parts[1];
}

} // namespace

QString trackURI(const QVariantMap& metadata)
{
    const QString id = trackIdText(metadata.value(QStringLiteral("mpris:trackid")));
    const QString web = fromWebAddress(text(metadata.value(QStringLiteral("xesam:url"))));
    // The order is the order of preference, and each form has to pass the same check before it is
    // returned.
    for (const QString& candidate : {id.trimmed(), fromPath(id), web}) {
        if (SpotifyAppPolicy::isValidTrackURI(candidate)) {
            return candidate;
        }
    }
    return {};
}

QString stateWord(const QString& playbackStatus)
{
    // The comparison is exact, capitals included.
    if (playbackStatus == QLatin1String("Playing")) {
        return QStringLiteral("playing");
    }
    if (playbackStatus == QLatin1String("Paused")) {
        return QStringLiteral("paused");
    }
    if (playbackStatus == QLatin1String("Stopped")) {
        return QStringLiteral("stopped");
    }
    return {};
}

SpotifyAppPolicy::RawReading rawReading(const QVariantMap& properties)
{
    const QVariant metaValue = properties.value(QStringLiteral("Metadata"));
    // With metadata of another type the map is empty, so the track's fields come out empty and the
    // duration 0, while state and position are still read.
    const QVariantMap metadata =
        metaValue.typeId() == QMetaType::QVariantMap ? metaValue.toMap() : QVariantMap();
    SpotifyAppPolicy::RawReading raw;
    raw.state = stateWord(text(properties.value(QStringLiteral("PlaybackStatus"))));
    raw.title = text(metadata.value(QStringLiteral("xesam:title")));
    const QVariant artists = metadata.value(QStringLiteral("xesam:artist"));
    if (artists.typeId() == QMetaType::QStringList) {
        // At most the first 16 names are joined, which bounds the text however long the list is. A
        // single string is accepted in the other branch.
        raw.artist = artists.toStringList().mid(0, 16).join(QStringLiteral(", "));
    } else {
        raw.artist = text(artists);
    }
    raw.album = text(metadata.value(QStringLiteral("xesam:album")));
    raw.artworkURL = text(metadata.value(QStringLiteral("mpris:artUrl")));
    raw.position = seconds(properties.value(QStringLiteral("Position")));
    raw.duration = seconds(metadata.value(QStringLiteral("mpris:length")));
    raw.trackURI = trackURI(metadata);
    return raw;
}

std::optional<QString> trackObjectPath(const QVariantMap& metadata)
{
    const QString id = trackIdText(metadata.value(QStringLiteral("mpris:trackid")));
    // The form of a D-Bus object path: "/" alone passes, an empty element as in "/a//b" does not,
    // nor does an id such as "spotify:track:abc123". The kind of item does not matter here, so a
    // path that trackURI refuses can still be used for seeking.
    static const QRegularExpression valid(QStringLiteral("^/([A-Za-z0-9_]+(/[A-Za-z0-9_]+)*)?$"));
    return valid.match(id).hasMatch() ? std::optional<QString>(id) : std::nullopt;
}

qint64 microseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    // The cap comes before the multiplication: 9.0e12 seconds make 9.0e18 microseconds, which
    // still fits a qint64. 12.5 gives 12500000.
    return static_cast<qint64>(std::llround(std::min(seconds, 9.0e12) * 1.0e6));
}

} // namespace larkspin::SpotifyMprisPolicy
