/*
 * Checks what the Spotify app reports and formats the numbers sent back to it. A script reply
 * enters through parseNowPlaying, which splits it into a RawReading and passes that to reading,
 * where states, text lengths, addresses and times are checked. An unknown state discards the whole
 * reading, while a bad address or time only blanks its own field. Nothing here keeps state beyond
 * a constant host list, so the functions can be called in any order.
 */
#include "sources/spotify/SpotifyAppPolicy.h"

#include "core/HostPolicy.h"
#include "core/Text.h"
#include "sources/spotify/SpotifyAppControl.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace larkspin::SpotifyAppPolicy {

const QStringList& artworkHostDomains()
{
    static const QStringList domains{QStringLiteral("scdn.co"), QStringLiteral("spotifycdn.com")};
    return domains;
}

namespace {

// Checks a trimmed copy and returns only the verdict, so a caller that passes the address on must
// trim it itself, as reading() does.
bool isValidURIOfKind(const QString& uri, std::initializer_list<QLatin1String> kinds)
{
    const QStringList parts = uri.trimmed().split(QLatin1Char(':'));
    // Exactly three parts: a fourth, as in "spotify:track:<id>:x", fails the check.
    if (parts.size() != 3 || parts[0] != QLatin1String("spotify")
        || std::none_of(kinds.begin(), kinds.end(), [&](QLatin1String kind) { return parts[1] == kind; })) {
        return false;
    }
    const QString& id = parts[2];
    if (id.size() < 8 || id.size() > 64) {
        return false;
    }
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        // Spelled-out ranges, because QChar's own letter and digit tests also accept characters
        // outside ASCII.
        const bool asciiAlnum = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!asciiAlnum) {
            return false;
        }
    }
    return true;
}

// A number the script's language wrote: a decimal comma reads as a point;
// anything that does not read whole is 0.
double scriptNumber(const QString& text)
{
    QString clean = text.trimmed();
    clean.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = clean.toDouble(&ok);
    return ok ? value : 0.0;
}

double nonNegative(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

} // namespace

bool isValidTrackURI(const QString& uri)
{
    return isValidURIOfKind(uri, {QLatin1String("track"), QLatin1String("episode")});
}

bool isValidPlaylistURI(const QString& uri)
{
    return isValidURIOfKind(uri, {QLatin1String("playlist")});
}

std::optional<QString> safeArtworkURL(const QString& address)
{
    if (address.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString host = url.host();
    for (const QString& domain : artworkHostDomains()) {
        // Compares the parsed host, not the text, so a listed domain appearing in the path or
        // query does not count.
        if (HostPolicy::isHostInDomain(host, domain)) {
            return address;
        }
    }
    return std::nullopt;
}

std::optional<SpotifyAppNowPlaying> reading(const RawReading& raw)
{
    const QString state = raw.state.trimmed();
    if (state != QLatin1String("playing") && state != QLatin1String("paused") && state != QLatin1String("stopped")) {
        return std::nullopt;
    }
    SpotifyAppNowPlaying r;
    r.state = state;
    r.title = Text::graphemeLeft(raw.title.trimmed(), 512);
    r.artist = Text::graphemeLeft(raw.artist.trimmed(), 256);
    r.album = Text::graphemeLeft(raw.album.trimmed(), 256);
    r.artworkURL = safeArtworkURL(raw.artworkURL.trimmed()).value_or(QString());
    const QString uri = raw.trackURI.trimmed();
    r.trackURI = isValidTrackURI(uri) ? uri : QString();
    r.position = nonNegative(raw.position);
    r.duration = nonNegative(raw.duration);
    return r;
}

std::optional<SpotifyAppNowPlaying> parseNowPlaying(const QString& reply)
{
    if (reply == QLatin1String("not-running")) {
        return std::nullopt;
    }
    // Only the first eight fields count, however many a reply carries.
    const QStringList pieces = reply.split(QStringLiteral("|||")).mid(0, 8);
    // Seven fields are enough because the track address, the eighth, may be absent and then stays
    // empty.
    if (pieces.size() < 7) {
        return std::nullopt;
    }
    RawReading raw;
    raw.state = pieces[0];
    raw.title = pieces[1];
    raw.artist = pieces[2];
    raw.album = pieces[3];
    raw.artworkURL = pieces[4];
    raw.position = scriptNumber(pieces[5]);
    const double duration = scriptNumber(pieces[6]);
    // 215000 becomes 215 seconds, while 240 is already in seconds and stays.
    raw.duration = duration > 10000 ? duration / 1000 : duration;
    if (pieces.size() == 8) {
        raw.trackURI = pieces[7];
    }
    return reading(raw);
}

std::optional<double> volumeFraction(const QString& reply)
{
    bool ok = false;
    const double value = reply.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    // A reply of 45 gives 0.45, and 130 is held at 1.
    return std::clamp(value / 100.0, 0.0, 1.0);
}

int volumeLevel(double fraction)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0 and never
    // reaches lround().
    if (!(fraction > 0)) {
        return 0;
    }
    // 0.125 gives 12.5 and so level 13.
    return static_cast<int>(std::lround(std::min(fraction, 1.0) * 100.0));
}

QString positionText(double seconds)
{
    return QString::asprintf("%.2f", nonNegative(seconds));
}

} // namespace larkspin::SpotifyAppPolicy
