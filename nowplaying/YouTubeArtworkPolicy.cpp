/*
 * Decides whether catalogue artwork fits a YouTube video. Titles and artists are reduced to plain
 * words before they are compared, and two texts agree when one contains the other or they share
 * enough words. accepts() adds to that match the demand for a known artwork source, while
 * identity() gives the key of a lookup.
 */
#include "nowplaying/YouTubeArtworkPolicy.h"

#include "artwork/ArtworkSourceKind.h"
#include "artwork/ItunesSearchPolicy.h"
#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <QRegularExpression>

namespace larkspin::YouTubeArtworkPolicy {

namespace {

QString lettersAndDigits(QString text)
{
    // Expects lower-cased text: capitals, like accented letters and punctuation, would turn into
    // spaces.
    static const QRegularExpression other(QStringLiteral("[^a-z0-9\\s]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    text.replace(other, QStringLiteral(" "));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

bool related(const QString& a, const QString& b)
{
    // An empty text is contained in every other, so callers must rule out empty texts first.
    return a == b || a.contains(b) || b.contains(a);
}

} // namespace

QString identity(const QString& trackKey, const QString& title, const QString& artist, const QString& videoID)
{
    const QString key = trackKey.trimmed().toLower();
    const QString video = videoID.trimmed().toLower();
    const QString hash = Normalizer::stableHash(TitleCleaner::clean(title).trimmed().toLower() + QLatin1Char('|')
                                                + artist.trimmed().toLower());
    // The hash is added even to a track key, so a corrected title or artist under the same key
    // gives a new identity.
    if (!key.isEmpty()) {
        return key + QLatin1Char('#') + hash;
    }
    if (!video.isEmpty()) {
        return QStringLiteral("yt:") + video + QLatin1Char('#') + hash;
    }
    return QStringLiteral("ytmeta:") + hash;
}

bool shouldRunLookup(const QString& track)
{
    const QString t = TitleCleaner::clean(track).trimmed().toLower();
    return t.size() > 1 && t != QLatin1String("loading") && t != QLatin1String("loading...")
        && !YouTubeURLPolicy::isGenericYouTubeTitle(t);
}

QString normalizedTitle(const QString& title)
{
    static const QRegularExpression featuring(QStringLiteral("\\b(feat\\.?|ft\\.?|featuring)\\b.*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString text = TitleCleaner::clean(title).toLower();
    // Must run on the whole text: "song a feat. b" and "song a" then compare as equal.
    text.remove(featuring);
    return lettersAndDigits(text);
}

QString normalizedArtist(const QString& artist)
{
    static const QRegularExpression topic(QStringLiteral("\\s+-\\s*topic$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression vevo(QStringLiteral("\\bvevo\\b"), QRegularExpression::CaseInsensitiveOption);
    QString text = artist.trimmed().toLower();
    // Removed while the hyphen is still there, since lettersAndDigits() would turn it into a space
    // and the pattern would no longer match.
    text.remove(topic);
    text.remove(vevo);
    return lettersAndDigits(text);
}

bool isLikelyMatch(const QString& requestTitle, const QString& requestArtist, const ArtworkResult& result)
{
    const QString wanted = normalizedTitle(requestTitle);
    const QString found = normalizedTitle(result.title);
    if (wanted.isEmpty() || found.isEmpty()) {
        return false;
    }
    if (!related(wanted, found) && ItunesSearchPolicy::tokenOverlapRatio(wanted, found) < 0.5) {
        return false;
    }
    const QString wantedArtist = normalizedArtist(requestArtist);
    // With no artist to check, the title alone decides. An artist that was asked for but is
    // missing from the answer is a refusal, below.
    if (wantedArtist.isEmpty()) {
        return true;
    }
    const QString foundArtist = normalizedArtist(result.artist);
    if (foundArtist.isEmpty()) {
        return false;
    }
    return related(wantedArtist, foundArtist) || ItunesSearchPolicy::tokenOverlapRatio(wantedArtist, foundArtist) >= 0.45;
}

bool accepts(const QString& requestTitle, const QString& requestArtist, const std::optional<ArtworkResult>& result)
{
    // The test for a result comes first, as the later ones dereference it.
    return result && isLikelyMatch(requestTitle, requestArtist, *result)
        && ArtworkSourcePolicy::infer(result->source, result->artworkURL, result->appleURL)
        != ArtworkSourceKind::unknown;
}

} // namespace larkspin::YouTubeArtworkPolicy
