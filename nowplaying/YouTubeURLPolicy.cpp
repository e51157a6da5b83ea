/*
 * Works out video IDs, rebuilt addresses, comparison keys and yes/no answers from addresses,
 * titles and player readings. Nothing is kept between calls, so they can come in any order.
 * Address edits split the still-encoded query into items, filter them and set them back on the
 * URL, falling back to the text they started from if the result is not valid. Keys go from the
 * strongest evidence to the weakest: a video ID first, a hash of the metadata last. Both
 * directions of the YouTube/Music switch share one song comparison.
 */
#include "nowplaying/YouTubeURLPolicy.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/HostPolicy.h"
#include "core/Normalizer.h"
#include "core/PlayerState.h"
#include "core/Text.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/TrackKeyPolicy.h"
#include "sources/music/MusicNowPlaying.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

namespace larkspin::YouTubeURLPolicy {

namespace {

using TrackKeyPolicy::hashOf;
using TrackKeyPolicy::keyPart;

QString cleanedTitleKey(const QString& title)
{
    return keyPart(TitleCleaner::clean(title));
}

// Whole seconds, halves away from zero; 0 for anything not above 0 or not
// finite. Formatted from the rounded double so that no huge value goes
// through an integer conversion.
QString wholeSecondsText(double seconds)
{
    // The finite test is needed besides the sign test: NaN compares false with 0 and would
    // otherwise be formatted into the key.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return QStringLiteral("0");
    }
    // 212.5 gives "213". A length of 0.4 rounds to "0", the same text as an unknown length.
    return QString::number(std::round(seconds), 'f', 0);
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// The encoded query split into its items, each kept exactly as written so
// that rebuilding the address re-encodes nothing ("%2B" stays "%2B").
QStringList encodedQueryItems(const QUrl& url)
{
    if (!url.hasQuery()) {
        return {};
    }
    // Empty parts are dropped, so "a=1&&b=2" gives two items and a lone "?" gives none.
    return url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts);
}

// Works on one item of encodedQueryItems. An item without "=" is all name, so a bare "autoplay" is
// still recognised, and decoding makes "%74=5" count as "t".
QString decodedItemName(const QString& encodedItem)
{
    const qsizetype eq = encodedItem.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? encodedItem : encodedItem.left(eq);
    return QUrl::fromPercentEncoding(name.toUtf8());
}

bool isAutoplayItem(const QString& encodedItem)
{
    return decodedItemName(encodedItem).compare(u"autoplay", Qt::CaseInsensitive) == 0;
}

// The address with these items as its query (none at all when empty), or
// nothing when it no longer builds.
std::optional<QString> withQueryItems(QUrl url, const QStringList& items)
{
    if (items.isEmpty()) {
        // A null string removes the query together with its "?"; an empty but non-null one would
        // leave a bare "?" behind.
        url.setQuery(QString());
    } else {
        // The items are already encoded. Strict mode makes malformed ones invalidate the URL,
        // which the test below catches, instead of quietly repairing them.
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url.toString(QUrl::FullyEncoded);
}

bool isThumbnailIDCharacter(char32_t c)
{
    return c == U'-' || c == U'_' || QChar::isLetterOrNumber(c);
}

std::optional<QString> thumbnailAddress(const QString& videoID)
{
    // Counted in code points, so a character stored as a surrogate pair counts once towards the
    // 11.
    const QList<uint> scalars = videoID.toUcs4();
    // Neither "/" nor "." passes the character test, so the ID stays a single path segment in the
    // address built below.
    if (scalars.size() != 11 || !std::all_of(scalars.begin(), scalars.end(), isThumbnailIDCharacter)) {
        return std::nullopt;
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kThumbnailHost.toString());
    url.setPath(QStringLiteral("/vi/") + videoID + QStringLiteral("/hqdefault.jpg"));
    return url.toString(QUrl::FullyEncoded);
}

// The value of the first item with this name; nothing when that item has no
// value or there is no such item.
std::optional<QString> firstQueryValue(const QUrl& url, QStringView name)
{
    for (const QString& item : encodedQueryItems(url)) {
        if (decodedItemName(item) != name) {
            continue;
        }
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // The first item with the name decides: "v&v=abc" gives nothing, while "v=" gives an
            // empty string, which the caller has to test for itself.
            return std::nullopt;
        }
        return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

// Title, artist and duration tests shared by both directions of the switch.
bool sameSongAcrossSwitch(const QString& youtubeTitle, const QString& youtubeArtist, double youtubeDuration,
                          const QString& musicTitle, const QString& musicArtist, double musicDuration)
{
    const QString a = Text::nfc(TitleCleaner::clean(youtubeTitle).toLower());
    const QString b = Text::nfc(TitleCleaner::clean(musicTitle).toLower());
    // Either title may contain the other, so extra words on one side do no harm. The empty tests
    // must stay, because every string contains the empty one.
    if (a.isEmpty() || b.isEmpty() || !(a.contains(b) || b.contains(a))) {
        return false;
    }
    const QString artistA = Text::nfc(youtubeArtist.toLower());
    const QString artistB = Text::nfc(musicArtist.toLower());
    // An artist missing on one side does not rule the song out; only two known artists that do not
    // overlap do.
    if (!artistA.isEmpty() && !artistB.isEmpty() && !(artistA.contains(artistB) || artistB.contains(artistA))) {
        return false;
    }
    const double d1 = finiteOrZero(youtubeDuration);
    const double d2 = finiteOrZero(musicDuration);
    // Unlike the artist, the length is required on both sides; an unknown, negative or non-finite
    // one means no match.
    if (d1 <= 0 || d2 <= 0) {
        return false;
    }
    // 5% of the longer length, but at least 3 s, which takes over below 60 s. For 200 and 209 s
    // the tolerance is 10.45, so a difference of 9 passes; for 40 and 44 s it is 3, so 4 fails.
    const double tolerance = std::max(3.0, 0.05 * std::max(d1, d2));
    return std::abs(d1 - d2) <= tolerance;
}

} // namespace

bool isYouTubeURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    const QUrl url(trimmed);
    if (!url.isValid()) {
        return false;
    }
    const QString host = url.host().toLower();
    // Text without a scheme parses as a relative path with no host and ends here.
    if (host.isEmpty()) {
        return false;
    }
    return HostPolicy::isHostInDomain(host, kWebDomain) || HostPolicy::isHostInDomain(host, kShortLinkDomain);
}

bool isBareYouTubeHome(const QString& text)
{
    const QUrl url(text.trimmed());
    if (!url.isValid()) {
        return false;
    }
    // Kept in a named variable because the view below points into it and must not outlive it.
    const QString fullPath = url.path();
    QStringView path(fullPath);
    while (path.startsWith(u'/')) {
        path = path.sliced(1);
    }
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    if (!path.isEmpty()) {
        return false;
    }
    const QStringList items = encodedQueryItems(url);
    // True for an empty list too, so an address without a query counts as home, as does one with
    // only "autoplay=1".
    return std::all_of(items.begin(), items.end(), isAutoplayItem);
}

std::optional<QString> canonicalYouTubePlaybackURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The host is tested before the ID is extracted, so an address of another site yields nothing
    // here. Other items such as a start time are left out of the result, which lets different
    // addresses of one video share a key in youtubeTrackKey.
    if (!isYouTubeURL(trimmed)) {
        return std::nullopt;
    }
    const std::optional<QString> id = Normalizer::extractVideoID(trimmed);
    if (!id || id->isEmpty()) {
        return std::nullopt;
    }
    // Encoded as a query value, so an ID taken from an odd short link cannot
    // add items of its own.
    return QStringLiteral("https://") + kWatchHost.toString() + QStringLiteral("/watch?v=")
           + QString::fromLatin1(QUrl::toPercentEncoding(*id));
}

QString stripAutoplayParam(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid()) {
        return text;
    }
    QStringList items = encodedQueryItems(url);
    if (items.removeIf(isAutoplayItem) == 0) {
        return text; // nothing to strip: no reason to rewrite the address
    }
    return withQueryItems(url, items).value_or(text);
}

QString youtubeURLWithStartStatic(const QString& url, double start)
{
    const QString trimmed = url.trimmed();
    const QUrl parsed(trimmed);
    if (!parsed.isValid()) {
        return trimmed;
    }
    QStringList items = encodedQueryItems(parsed);
    // All old start items go before the new one is added, so at most one remains. These names are
    // matched by exact case, unlike "autoplay".
    items.removeIf([](const QString& item) {
        const QString name = decodedItemName(item);
        return name == u"t" || name == u"start";
    });
    // Rounded before the threshold: 0.5 becomes "t=1s", while 0.4 or a negative start only strips
    // the old items. With 90.5, "v=abc&t=30s&start=5" becomes "v=abc&t=91s".
    const double seconds = std::round(finiteOrZero(start));
    if (seconds >= 1) {
        items.append(QStringLiteral("t=") + QString::number(seconds, 'f', 0) + QLatin1Char('s'));
    }
    return withQueryItems(parsed, items).value_or(trimmed);
}

QString stateVideoID(const YouTubeTabState& state, const QString& fallbackURL)
{
    // A blank ID counts as none and falls through to the address. The ID keeps its letter case
    // here; callers that compare it fold the case themselves.
    if (state.videoID) {
        const QString own = state.videoID->trimmed();
        if (!own.isEmpty()) {
            return own;
        }
    }
    if (const std::optional<QString> found = Normalizer::extractVideoID(fallbackURL)) {
        return found->trimmed();
    }
    return {};
}

bool youtubeStateMatchesExpectedVideo(const std::optional<YouTubeTabState>& state,
                                      const std::optional<QString>& expectedVideoID)
{
    const QString expected = expectedVideoID.value_or(QString()).trimmed().toLower();
    // Must come before the state test: with nothing expected, even a missing state matches.
    if (expected.isEmpty()) {
        return true;
    }
    if (!state) {
        return false;
    }
    const QString actual = stateVideoID(*state, state->url).trimmed().toLower();
    // A state whose ID cannot be found does not match, since unknown is not taken as equal.
    return !actual.isEmpty() && actual == expected;
}

bool isGenericYouTubeTitle(const QString& title)
{
    const QString t = title.trimmed().toLower();
    return t.isEmpty() || t == u"youtube" || t == u"youtube music";
}

bool hasMeaningfulYouTubeMetadata(const PlayerState& state)
{
    const QString t = state.track.trimmed().toLower();
    if (t.isEmpty() || t == u"loading" || t == u"loading...") {
        return false;
    }
    return !isGenericYouTubeTitle(t);
}

QString youtubeTrackKey(const QString& videoID, const QString& title, const QString& artist, double duration,
                        const QString& url)
{
    // Lower-cased for comparison, so the key cannot be turned back into a working video address.
    const QString id = videoID.trimmed().toLower();
    if (!id.isEmpty()) {
        return QStringLiteral("yt:") + id;
    }
    // Reached only when no ID was passed. The prefix differs, so one video gets different keys
    // depending on whether its ID came as an argument or only inside the address; keys to be
    // compared need the same kind of input.
    if (const std::optional<QString> canonical = canonicalYouTubePlaybackURL(url)) {
        const QString address = canonical->trimmed().toLower();
        if (!address.isEmpty()) {
            return QStringLiteral("yturl:") + Normalizer::stableHash(address);
        }
    }
    // Rounding absorbs small differences in the reported length: 211.6 and 212.4 both hash as
    // "212", but 212.6 gives another key.
    return QStringLiteral("ytmeta:") + hashOf({keyPart(artist), cleanedTitleKey(title), wholeSecondsText(duration)});
}

bool isYouTubeNavigationReason(const QString& reason)
{
    // The size must follow the list: unfilled slots would be empty views, and an empty reason
    // would then count as navigation.
    static constexpr std::array<QStringView, 10> kReasons{
        u"yt-navigate-start", u"yt-navigate-finish", u"yt-page-data-updated", u"yt-player-updated", u"pushstate",
        u"replacestate",      u"popstate",           u"hashchange",           u"href-change",       u"video-change",
    };
    return std::find(kReasons.begin(), kReasons.end(), QStringView(reason)) != kReasons.end();
}

std::optional<QString> playLogKey(const PlayerState& state)
{
    // Tested before any ID is looked for, so a state with a generic title gets no key even when
    // its video is known. Cleaning first also catches titles of which nothing is left.
    if (isGenericYouTubeTitle(TitleCleaner::clean(state.track).trimmed())) {
        return std::nullopt;
    }
    std::optional<QString> id = Normalizer::extractVideoID(state.url);
    if (!id || id->trimmed().isEmpty()) {
        // The tab's address is asked only when the state's own address has no usable ID.
        id = Normalizer::extractVideoID(state.ytTabURL.value_or(QString()));
    }
    if (id && !id->trimmed().isEmpty()) {
        return QStringLiteral("yt:") + id->trimmed().toLower();
    }
    if (std::optional<QString> stored = TrackKeyPolicy::storedKey(state, u"yt:")) {
        return stored;
    }
    return TrackKeyPolicy::metadataKey(state, u"ytmeta:", TrackKeyPolicy::Title::cleaned);
}

bool shouldAutoContinueFromYouTube(const PlayerState& youtube, const MusicNowPlaying& music)
{
    // Only the side being left has to be playing; the state of the other side is not looked at.
    return youtube.state == u"playing"
           && sameSongAcrossSwitch(youtube.track, youtube.artist, youtube.duration, music.title, music.artist,
                                   music.duration);
}

bool shouldAutoContinueToYouTube(const MusicNowPlaying& music, const PlayerState& youtube)
{
    // The YouTube values stay first in this direction too, to fit the parameter order of the
    // shared test.
    return music.state == u"playing"
           && sameSongAcrossSwitch(youtube.track, youtube.artist, youtube.duration, music.title, music.artist,
                                   music.duration);
}

std::optional<QString> youtubeThumbnailURL(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString host = url.host().toLower();
    const bool shortLink = host == kShortLinkDomain;
    if (!shortLink && !HostPolicy::isHostInDomain(host, kWebDomain)) {
        return std::nullopt;
    }
    const QStringList components = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (shortLink && !components.isEmpty()) {
        // The first path part of a short link is final: if it is not a valid ID the result is
        // nothing, and the query is not tried.
        return thumbnailAddress(components.first());
    }
    if (const std::optional<QString> v = firstQueryValue(url, u"v"); v && !v->isEmpty()) {
        return thumbnailAddress(*v);
    }
    // The bound leaves out the last part, so an address ending in "shorts" or "embed" with no ID
    // after it gives nothing.
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        if (components[i] == u"shorts" || components[i] == u"embed") {
            return thumbnailAddress(components[i + 1]);
        }
    }
    return std::nullopt;
}

QString artworkKey(const PlayerState& state)
{
    std::optional<QString> thumbnail;
    // With either artwork field set, the addresses have no effect on the key. With neither,
    // another video's thumbnail changes the key.
    if (state.artPath.isEmpty() && state.artURL.isEmpty()) {
        thumbnail = youtubeThumbnailURL(state.url);
        if (!thumbnail) {
            thumbnail = youtubeThumbnailURL(state.ytTabURL.value_or(QString()));
        }
    }
    // Both separators are written even around empty parts, so each part keeps its place; a state
    // with no artwork and no thumbnail gives "||".
    return state.artPath + QLatin1Char('|') + state.artURL + QLatin1Char('|') + thumbnail.value_or(QString());
}

} // namespace larkspin::YouTubeURLPolicy
