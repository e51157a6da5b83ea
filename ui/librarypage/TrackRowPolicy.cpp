/*
 * Works out what a song row shows and whether a catalogue answer fits its song, from the arguments
 * alone. The display is layered: an address and a title are each chosen by priority, then the
 * title is cleaned and loses its leading artist. Matching goes from the answer's source to its
 * title and then its artist, and stops at the first refusal. The remaining functions give the row
 * its video ID, its layout numbers and the key that identifies an artwork run.
 */
#include "ui/librarypage/TrackRowPolicy.h"

#include "artwork/ArtworkSourceKind.h"
#include "artwork/ItunesSearchPolicy.h"
#include "core/Normalizer.h"
#include "core/Text.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/YouTubeArtworkPolicy.h"

#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace larkspin::TrackRowPolicy {
namespace {

// The order matters to the fallback in stripKnownArtistPrefix(), which splits at the first kind
// listed here that occurs, not at the leftmost separator. The spaces are part of each one, so a
// hyphenated word is not split.
const QStringList& titleSeparators()
{
    static const QStringList separators{QStringLiteral(" - "), QStringLiteral(" \u2013 "), QStringLiteral(" \u2014 "),
                                        QStringLiteral(" | ")};
    return separators;
}

// Narrower than QString::trimmed(), which takes other white space as well. Text made only of
// spaces and tabs gives an empty string.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t'))) {
        ++start;
    }
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t'))) {
        --end;
    }
    return text.mid(start, end - start);
}

// Equal, one inside the other, or enough shared tokens. An empty string is contained in any other,
// so callers must rule out empty input first.
bool agree(const QString& a, const QString& b, double minimumOverlap)
{
    return a == b || a.contains(b) || b.contains(a) || ItunesSearchPolicy::tokenOverlapRatio(a, b) >= minimumOverlap;
}

} // namespace

// Artist "Ann & Bob - Topic" loses its ending and gives the candidates "Ann & Bob" and "Ann". The
// title "Ann - Blue Sky" starts with "Ann - ", 6 of its 14 graphemes, so "Blue Sky" is returned.
QString stripKnownArtistPrefix(const QString& title, const QString& artist)
{
    // The mark before the word is required: "Ann - Topic" becomes "Ann", while "Hot Topic" stays
    // whole.
    static const QRegularExpression topic(QStringLiteral("\\s*[-\u2013\u2014|\u2022:]\\s*topic\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString base = artist.trimmed();
    base.remove(topic);

    QStringList candidates{base};
    const QString lowerBase = base.toLower();
    // Each joiner that occurs adds the part before it, so a title led by the first artist alone is
    // recognised. The full name stays first in the list and is tried before the shorter ones.
    for (const QString& sep : {QStringLiteral(","), QStringLiteral("&"), QStringLiteral(" x "), QStringLiteral(" feat"),
                               QStringLiteral(" ft")}) {
        const qsizetype at = lowerBase.indexOf(sep);
        if (at >= 0) {
            candidates.append(trimSpacesAndTabs(base.left(at)));
        }
    }

    // Every row of an opened list comes through here: the grapheme counts are
    // worked out only for a prefix the title starts with.
    const QString lowerTitle = title.toLower();
    std::optional<qsizetype> titleLength;
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty()) {
            continue;
        }
        for (const QString& sep : titleSeparators()) {
            const QString prefix = candidate + sep;
            if (!lowerTitle.startsWith(prefix.toLower())) {
                continue;
            }
            if (!titleLength) {
                titleLength = Text::graphemeCount(title);
            }
            // The match was made on lower-cased text, whose length in code units can differ from
            // the original's. Counting graphemes gives a cut that suits the title as written.
            const qsizetype prefixLength = Text::graphemeCount(prefix);
            // A title that is nothing but the prefix is not cut here, which would leave an empty
            // row.
            if (prefixLength < *titleLength) {
                return trimSpacesAndTabs(title.mid(Text::graphemeLeft(title, prefixLength).size()));
            }
        }
    }

    // No known artist led the title, so a short head is dropped by length alone: in "Live Session
    // - Blue Sky" the head has 12 graphemes and "Blue Sky" remains. The first separator kind found
    // settles the result either way.
    for (const QString& sep : titleSeparators()) {
        const qsizetype at = title.indexOf(sep);
        if (at < 0) {
            continue;
        }
        const QString head = title.left(at);
        const QString tail = trimSpacesAndTabs(title.mid(at + sep.size()));
        // A head over 22 graphemes is kept as part of the title, and a tail of one grapheme or
        // none is too little to stand alone.
        if (Text::graphemeCount(head) > 22 || Text::graphemeCount(tail) <= 1) {
            return title;
        }
        return tail;
    }
    return title;
}

Display derivedDisplay(const Track& track, const std::optional<ArtworkResult>& resolved, const QString& musicArtURL)
{
    const QString base = !track.artworkURL.isEmpty() ? track.artworkURL : track.thumbnailURL;
    Display out;
    if (!musicArtURL.isEmpty()) {
        out.artURL = musicArtURL;
    } else if (resolved && !resolved->artworkURL.isEmpty()) {
        out.artURL = resolved->artworkURL;
    } else {
        out.artURL = base;
    }
    QString raw;
    if (resolved) {
        raw = resolved->title;
    } else if (!track.title.isEmpty()) {
        raw = track.title;
    } else {
        raw = QStringLiteral("Untitled");
    }
    // The track's own artist is used even when the title came from the catalogue answer. Cleaning
    // runs first, so the prefix is sought in the cleaned title.
    out.displayTitle = stripKnownArtistPrefix(TitleCleaner::clean(raw), track.artist);
    return out;
}

double thumbScale(const QString& address)
{
    if (address.isEmpty()) {
        return 1.0;
    }
    const QUrl url(address);
    // A relative path such as covers/a.jpg parses as a valid address but has no scheme, so it
    // keeps 1.0.
    return url.isValid() && !url.scheme().isEmpty() ? 1.02 : 1.0;
}

int trailingReservation(bool hasRemove, bool hasPlayNext)
{
    // One button reserves as much as two, so the text width is the same in both cases.
    return hasRemove || hasPlayNext ? 52 : 26;
}

bool isLikelyAppleMatch(const Track& track, const ArtworkResult& result)
{
    // An unknown source is passed as no source, leaving the two addresses to go by. An answer
    // whose kind stays unknown is refused before any text is compared.
    const ArtworkSourceKind kind =
        ArtworkSourcePolicy::infer(result.source == ArtworkSourceKind::unknown ? std::nullopt
                                                                               : std::optional(result.source),
                                   result.artworkURL, result.appleURL);
    if (kind == ArtworkSourceKind::unknown) {
        return false;
    }
    const QString a = YouTubeArtworkPolicy::normalizedTitle(track.title);
    const QString b = YouTubeArtworkPolicy::normalizedTitle(result.title);
    // Both titles are tested for emptiness before agree(), where an empty one would match
    // everything.
    if (a.isEmpty() || b.isEmpty() || !agree(a, b, 0.5)) {
        return false;
    }
    // A row without an artist is accepted on its title alone, but a row with one refuses an answer
    // that names none.
    const QString c = YouTubeArtworkPolicy::normalizedArtist(track.artist);
    if (c.isEmpty()) {
        return true;
    }
    const QString d = YouTubeArtworkPolicy::normalizedArtist(result.artist);
    if (d.isEmpty()) {
        return false;
    }
    // The artist threshold is a little lower than the 0.5 asked of titles.
    return agree(c, d, 0.45);
}

QString rowVideoID(const Track& track)
{
    // An empty ID counts as none found, so the next choice is still tried.
    if (auto id = Normalizer::extractVideoID(track.sourceURL); id && !id->isEmpty()) {
        return *id;
    }
    if (auto id = Normalizer::extractVideoID(track.videoID); id && !id->isEmpty()) {
        return *id;
    }
    return track.videoID.trimmed();
}

QString artworkRunKey(const QString& sourceName, bool youtubeArtworkPreferred, const Track& track,
                      const QString& artURL)
{
    // Empty parts keep their place in the join: source "A" with the flag off, id 7, title "Blue"
    // and no artwork gives "A|apple|7|Blue|". Artwork arriving later therefore changes the key.
    return QStringList{sourceName, youtubeArtworkPreferred ? QStringLiteral("youtube") : QStringLiteral("apple"),
                       track.id, track.title, artURL}
        .join(QLatin1Char('|'));
}

} // namespace larkspin::TrackRowPolicy
