/*
 * Reduces titles and artists to plain lower-case words and compares the results. coreTitle and
 * primaryArtist first cut brackets, credits and further artists while the punctuation that marks
 * them is still there, and only then call foldedWords, which turns that punctuation into single
 * spaces. sameSong runs both sides through the same two functions, so a change to either reduction
 * affects both sides alike. The only shared state is the set of compiled patterns.
 */
#include "library/SongIdentity.h"

#include "core/Text.h"
#include "titles/TitleCleaner.h"

#include <QRegularExpression>

namespace larkspin::SongIdentity {

namespace {

using RE = QRegularExpression;

RE compile(QStringView pattern, RE::PatternOptions extra = {})
{
    // The Unicode option lets \s match spaces beyond ASCII, such as a no-break space before
    // "feat.".
    RE re(pattern.toString(), RE::UseUnicodePropertiesOption | extra);
    Q_ASSERT_X(re.isValid(), "SongIdentity", qPrintable(re.errorString()));
    re.optimize();
    return re;
}

// Compiled once, on first use, and only read afterwards.
struct Patterns {
    RE bracketGroup = compile(uR"([\(\[\{][^\)\]\}]*[\)\]\}])");
    RE featuredTail = compile(uR"(\s+(?:feat\.?|ft\.?|featuring)\s+.*$)", RE::CaseInsensitiveOption);
    // For text that is already lower case, as in primaryArtist, so it needs no case option.
    RE featuredTailLower = compile(uR"(\s+(?:feat\.?|ft\.?|featuring)\s+.*$)");
};

const Patterns& patterns()
{
    static const Patterns p;
    return p;
}

const QString kSpace = QStringLiteral(" ");

constexpr QStringView kJunkTitles[] = {u"youtube", u"youtube music", u"loading", u"loading...", u"loading…",
    u"untitled"};

// Matched against a lower-cased artist, so these must stay lower case. The words carry their
// spaces so that a name such as "Sandy" or "Maxx" is not cut in the middle.
constexpr QStringView kArtistSeparators[] = {u",", u"&", u" x ", u" and "};

bool isAscii(QStringView s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// Case and diacritic folding without a locale: case-fold, take the canonical
// decomposition, drop the non-spacing marks it exposes, recompose.
QString foldCaseAndDiacritics(const QString& text)
{
    // ASCII text holds no accents to decompose, so lower-casing alone gives the same result
    // without the two normalisations.
    if (isAscii(text)) {
        return text.toLower();
    }
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        // A character outside the basic plane takes two code units, and its category is only known
        // for the whole code point, so the pair is kept or dropped together.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, decomposed[i + 1]);
            if (QChar::category(cp) != QChar::Mark_NonSpacing) {
                out.append(c);
                out.append(decomposed[i + 1]);
            }
            ++i;
            continue;
        }
        if (c.category() != QChar::Mark_NonSpacing) {
            out.append(c);
        }
    }
    return out.normalized(QString::NormalizationForm_C);
}

// Any run of characters that are neither letters nor numbers becomes one
// space, and the ends are trimmed. One pass over the code points does what
// "[^\p{L}\p{N}]+" → " ", "\s+" → " " and a trim would.
QString foldedWords(const QString& text)
{
    const QString folded = foldCaseAndDiacritics(text);
    QString out;
    out.reserve(folded.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded[i];
        const bool pair = c.isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate();
        const char32_t cp = pair ? QChar::surrogateToUcs4(c, folded[i + 1]) : c.unicode();
        if (QChar::isLetterOrNumber(cp)) {
            // The space is written only once another word follows, and not before the first one,
            // which trims both ends: " (Hello) - World! " becomes "hello world".
            if (pendingSpace && !out.isEmpty()) {
                out.append(u' ');
            }
            pendingSpace = false;
            out.append(c);
            if (pair) {
                out.append(folded[i + 1]);
            }
        } else {
            pendingSpace = true;
        }
        if (pair) {
            ++i;
        }
    }
    return out;
}

// The credit words all start with an "f", which no other letter folds to.
bool mayHaveFeaturedCredit(const QString& s)
{
    return s.contains(u'f', Qt::CaseInsensitive);
}

bool hasBracket(QStringView s)
{
    for (QChar c : s) {
        if (c == u'(' || c == u'[' || c == u'{') {
            return true;
        }
    }
    return false;
}

} // namespace

bool isJunkTitle(const QString& title)
{
    // Only a whole title counts as junk: " Loading... " is, "Loading Zone" is not.
    const QString t = title.trimmed().toLower();
    if (t.isEmpty()) {
        return true;
    }
    for (QStringView junk : kJunkTitles) {
        if (t == junk) {
            return true;
        }
    }
    return false;
}

QString coreTitle(const QString& title, const QString& artist)
{
    const Patterns& p = patterns();
    QString s = TitleCleaner::clean(title);
    const QString trimmedArtist = artist.trimmed();
    if (!trimmedArtist.isEmpty()) {
        // With the artist "Blue", a cleaned title "Blue - Sky" becomes "Sky". The dash needs a
        // space on both sides, so "Blue-Sky" keeps its first word.
        const QString prefix = trimmedArtist.toLower() + QStringLiteral(" - ");
        if (s.toLower().startsWith(prefix)) {
            // Cut by characters: lower-casing may change the length in code units.
            s.remove(0, Text::graphemeLeft(s, Text::graphemeCount(prefix)).size());
        }
    }
    // Brackets go before the featured credit, because the credit pattern cuts to the end of the
    // text: "Song (Remix ft. A) Part 2" becomes "song part 2", while the other order would lose
    // "Part 2". A group is replaced by a space so that the words around it do not run together.
    if (hasBracket(s)) {
        s.replace(p.bracketGroup, kSpace);
    }
    if (mayHaveFeaturedCredit(s)) {
        s.replace(p.featuredTail, QString());
    }
    return foldedWords(s);
}

QString primaryArtist(const QString& artist)
{
    QString s = artist.toLower();
    if (mayHaveFeaturedCredit(s)) {
        s.replace(patterns().featuredTailLower, QString());
    }
    // Each separator cuts what the ones before it left, so "A & B, C" becomes "a & b" at the comma
    // and then "a" at the ampersand. A band name with a comma is shortened too, "Earth, Wind &
    // Fire" to "earth", but equally on both sides of a comparison.
    for (QStringView sep : kArtistSeparators) {
        const qsizetype at = s.indexOf(sep);
        if (at >= 0) {
            s.truncate(at);
        }
    }
    return foldedWords(s);
}

bool sameSong(const QString& title, const QString& artist, const QString& asTitle, const QString& asArtist)
{
    const QString core = coreTitle(title, artist);
    // An empty core, left by a title with no letters or digits outside its brackets, matches
    // nothing, not even another empty core. Without this check all such titles would count as one
    // song.
    if (core.isEmpty() || !Text::canonicalEqual(core, coreTitle(asTitle, asArtist))) {
        return false;
    }
    const QString first = primaryArtist(artist);
    const QString second = primaryArtist(asArtist);
    if (first.isEmpty() || second.isEmpty()) {
        return true;
    }
    return Text::canonicalEqual(first, second);
}

} // namespace larkspin::SongIdentity
