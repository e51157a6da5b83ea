/*
 * Turns the app's now-playing info into the values an MPRIS player shows on D-Bus, and checks
 * seek, loop and volume requests coming the other way. The functions keep no state; the caller
 * passes in the info and the time since it was set. A blank title means there is no track, and
 * trackId, playbackStatus and metadata each apply that rule. Times go through microseconds, which
 * turns unusable numbers into 0.
 */
#include "platform/linux/MprisMetadata.h"

#include <QCryptographicHash>
#include <QDBusObjectPath>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace larkspin::MprisMetadata {

qint64 microseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    // Beyond this a double no longer holds whole microseconds anyway.
    constexpr double maxSeconds = 9.0e12;
    // The cap gives at most 9.0e18, below the qint64 limit of about 9.22e18, so llround cannot
    // overflow.
    return static_cast<qint64>(std::llround(std::min(seconds, maxSeconds) * 1'000'000.0));
}

// The id depends on title, artist and album alone, so it stays the same when the position,
// duration or artwork changes. Hex digits are valid in a D-Bus object path, whatever characters
// the title holds.
QString trackId(const SystemNowPlaying::Info& info)
{
    if (info.title.trimmed().isEmpty()) {
        return QString::fromLatin1(noTrackPath);
    }
    // Unit separators keep ("ab", "c") and ("a", "bc") apart.
    const QString identity = info.title + QChar(0x1f) + info.artist + QChar(0x1f) + info.album;
    const QByteArray digest = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("/org/larkspin/track/t") + QString::fromLatin1(digest.toHex().left(16));
}

QString playbackStatus(const SystemNowPlaying::Info& info)
{
    if (info.title.trimmed().isEmpty() || info.stopped) {
        return QStringLiteral("Stopped");
    }
    return info.rate > 0 ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QString artUrl(const QString& reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    if (QDir::isAbsolutePath(trimmed)) {
        return QUrl::fromLocalFile(trimmed).toString(QUrl::FullyEncoded);
    }
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative()) {
        return {};
    }
    if (scheme == QLatin1String("file")) {
        return url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()) ? url.toString(QUrl::FullyEncoded)
                                                                              : QString();
    }
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
        return url.toString(QUrl::FullyEncoded);
    }
    return {};
}

// Reads speed, not rate: playbackStatus takes a rate of 0 as paused, while this value must stay
// positive. A speed that is zero, negative or not finite counts as 1.0.
double rate(const SystemNowPlaying::Info& info)
{
    return std::isfinite(info.speed) && info.speed > 0 ? info.speed : 1.0;
}

QVariantMap metadata(const SystemNowPlaying::Info& info)
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId(info))));
    if (info.title.trimmed().isEmpty()) {
        return map;
    }
    map.insert(QStringLiteral("xesam:title"), info.title);
    if (!info.artist.isEmpty()) {
        // MPRIS defines the artist as a list of strings, so even a single name goes out as a list.
        map.insert(QStringLiteral("xesam:artist"), QStringList{info.artist});
    }
    if (!info.album.isEmpty()) {
        map.insert(QStringLiteral("xesam:album"), info.album);
    }
    if (const qint64 length = microseconds(info.duration); length > 0) {
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(length));
    }
    if (const QString art = artUrl(info.artworkReference); !art.isEmpty()) {
        map.insert(QStringLiteral("mpris:artUrl"), art);
    }
    return map;
}

// Projects the position forward from the last known one: elapsed 10 s at rate 1.5, set 2000 ms
// ago, gives 13 s, or 12 s if that is the duration. While paused nothing is added, and without a
// usable duration there is no upper limit.
qint64 positionMicroseconds(const SystemNowPlaying::Info& info, qint64 msSinceSet)
{
    double seconds = std::isfinite(info.elapsed) ? info.elapsed : 0.0;
    if (info.rate > 0 && std::isfinite(info.rate) && msSinceSet > 0) {
        seconds += info.rate * static_cast<double>(msSinceSet) / 1000.0;
    }
    if (info.duration > 0 && std::isfinite(info.duration)) {
        seconds = std::min(seconds, info.duration);
    }
    return microseconds(seconds);
}

// A target past the end gives nothing, while one before the start becomes 0: position 5,000,000
// with offset -8,000,000 seeks to 0. A length of 0 or less sets no upper limit. A sum that
// overflows is pinned to the qint64 limit on its side first, so the same two checks still hold.
std::optional<qint64> relativeSeekTarget(qint64 position, qint64 offset, qint64 length)
{
    qint64 target = 0;
    if (__builtin_add_overflow(position, offset, &target)) {
        target = offset > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    if (length > 0 && target > length) {
        return std::nullopt;
    }
    return std::max<qint64>(target, 0);
}

namespace {

struct LoopText {
    SystemNowPlaying::Loop loop;
    const char* text;
};

constexpr LoopText loopTexts[] = {
    {SystemNowPlaying::Loop::none, "None"},
    {SystemNowPlaying::Loop::track, "Track"},
    {SystemNowPlaying::Loop::playlist, "Playlist"},
};

} // namespace

QString loopStatus(SystemNowPlaying::Loop loop)
{
    for (const LoopText& row : loopTexts) {
        if (row.loop == loop) {
            return QString::fromLatin1(row.text);
        }
    }
    return QStringLiteral("None");
}

// The match is exact, including case. Unknown text gives nothing, so a caller can tell it from a
// request for "None".
std::optional<SystemNowPlaying::Loop> loopFromStatus(const QString& status)
{
    for (const LoopText& row : loopTexts) {
        if (status == QLatin1String(row.text)) {
            return row.loop;
        }
    }
    return std::nullopt;
}

std::optional<double> usableVolume(double requested)
{
    // NaN has to be caught here, since clamp would hand it back unchanged; infinities clamp to 0
    // or 1.
    if (std::isnan(requested)) {
        return std::nullopt;
    }
    return std::clamp(requested, 0.0, 1.0);
}

} // namespace larkspin::MprisMetadata
