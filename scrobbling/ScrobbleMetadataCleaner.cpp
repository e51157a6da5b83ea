/*
 * Strips video and channel wording from a title and artist so that they read like a plain track
 * name. clean() applies the shared patterns in a fixed order through strip(), which repeats a
 * removal, and tidy(), which trims the leftovers. For YouTube it also splits "Artist - Title".
 */
#include "scrobbling/ScrobbleMetadataCleaner.h"

#include "core/Text.h"

#include <QRegularExpression>

namespace larkspin::ScrobbleMetadataCleaner {

namespace {

constexpr int kMaxPasses = 4;
// A longer text before the dash is taken as part of the title, not as an artist.
constexpr qsizetype kMaxArtistHead = 48;

// Unicode \s and \d, as the ICU patterns mean them.
QRegularExpression pattern(const QString& source, bool caseInsensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    QRegularExpression re(source, options);
    Q_ASSERT(re.isValid());
    return re;
}

struct Patterns {
    // The whole bracket must be noise: "(Live)" and "(2011 Remaster)" go, "(Live at Home)" stays.
    QRegularExpression bracketNoise = pattern(
        QStringLiteral(R"(\s*[\(\[\{]\s*(?:(?:official\s+)?(?:music\s+)?(?:video|audio)|official|lyrics?(?:\s+video)?|lyric\s+video|audio|video|hd|hq|4k|8k|visuali[sz]er|explicit|clean|remaster(?:ed)?(?:\s+\d{4})?|\d{4}\s+remaster(?:ed)?|live|mv|full\s+(?:album|song)|out\s+now|new\s+song)\s*[\)\]\}])"),
        true);
    // A separator is required, so "Song - Live" loses its ending while "Long Live" is kept.
    QRegularExpression trailingNoise = pattern(
        QStringLiteral(R"(\s*(?:[-–—|•:/]+)\s*(?:(?:official\s+)?(?:music\s+)?(?:video|audio)|official|lyrics?(?:\s+video)?|lyric\s+video|audio|video|hd|hq|4k|8k|visuali[sz]er|mv|live|remaster(?:ed)?(?:\s+\d{4})?)\s*$)"),
        true);
    // In brackets only the bracket goes; without them everything from the word to the end does.
    // Outside brackets the word needs space on both sides, so "Soft Rain" is untouched.
    QRegularExpression featured = pattern(
        QStringLiteral(R"(\s*(?:[\(\[]\s*(?:feat|ft|featuring)\.?\s+[^\)\]]+[\)\]]|\s+(?:feat|ft|featuring)\.?\s+.+$))"),
        true);
    QRegularExpression channelSuffix = pattern(
        QStringLiteral(R"((?:\s*[-–—]\s*topic|\s*vevo|\s+official(?:\s+channel)?|\s+music(?:\s+channel)?|\s+records|\s+tv|\s+channel)\s*$)"),
        true);
    QRegularExpression emptyBrackets = pattern(QStringLiteral(R"(\s*[\(\[\{]\s*[\)\]\}])"), false);
    QRegularExpression edges = pattern(QStringLiteral(R"(^[\s\-–—|•:]+|[\s\-–—|•:]+$)"), false);
    QRegularExpression spaces = pattern(QStringLiteral(R"(\s{2,})"), false);
};

// Compiled once, on first use, for the life of the process.
const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

QString strip(const QString& text, const QRegularExpression& re)
{
    QString current = text;
    // One removal can expose the next: "Song - Live - HD" becomes "Song - Live", then "Song". The
    // loop ends early once a pass changes nothing.
    for (int pass = 0; pass < kMaxPasses && !current.isEmpty(); ++pass) {
        QString next = current;
        next.remove(re);
        if (next == current) {
            break;
        }
        current = std::move(next);
    }
    return current;
}

QString tidy(const QString& text)
{
    QString s = text;
    s.replace(patterns().spaces, QStringLiteral(" "));
    s.remove(patterns().edges);
    return s.trimmed();
}

} // namespace

Cleaned clean(const QString& rawTitle, const QString& rawArtist, bool fromYouTube)
{
    const Patterns& p = patterns();
    QString title = rawTitle;
    // Noise goes before the split below, or "Song - Live" would be read as a track "Live" by
    // "Song". Empty brackets come last because the earlier steps can leave them behind.
    title = strip(title, p.bracketNoise);
    title = strip(title, p.trailingNoise);
    title = strip(title, p.featured);
    title = strip(title, p.emptyBrackets);
    title = tidy(title);
    QString artist = tidy(rawArtist);

    if (fromYouTube) {
        artist = tidy(strip(artist, p.channelSuffix));
        const QStringList parts = title.split(QStringLiteral(" - "));
        // With more than one " - " it is unclear where the artist ends, so the title stays whole.
        if (parts.size() == 2) {
            const QString head = tidy(parts[0]);
            const QString rest = tidy(parts[1]);
            if (!head.isEmpty() && !rest.isEmpty() && Text::graphemeCount(head) <= kMaxArtistHead) {
                title = rest;
                // "Some Band - Blue Sky" from the channel "SomeBandVEVO" gives the artist "Some
                // Band", as it differs from "SomeBand". If only the case differs, the channel's
                // spelling is kept.
                if (head.toLower() != artist.toLower()) {
                    artist = head;
                }
            }
        }
    }
    return {tidy(title), tidy(artist)};
}

} // namespace larkspin::ScrobbleMetadataCleaner
