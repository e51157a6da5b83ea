/*
 * Builds the status item's text from a title and an artist. line() tidies both, keeps the title
 * alone when the style or the artist calls for it, and otherwise joins them with the separator.
 * Decisions about the artist are made on normalised() text, which serves only for matching; what
 * is shown keeps its case and accents. Text is walked by code point, not by UTF-16 unit, so that a
 * character outside the basic plane is judged whole.
 */
#include "ui/menubar/MenuBarTextPolicy.h"

#include <QSet>
#include <QStringList>

namespace larkspin::MenuBarTextPolicy {

namespace {

// No-break spaces count too, since QChar::isSpace accepts them, so tidy() turns them into ordinary
// ones.
bool isBreakingSpace(char32_t c)
{
    if (c >= 0x0A && c <= 0x0D) {
        return true;
    }
    if (c == 0x85 || c == 0x2028 || c == 0x2029) {
        return true;
    }
    return QChar::isSpace(c);
}

bool isLetter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

// Marks belong to the word: spacing vowel signs, as in Indic scripts, survive the folding and
// would otherwise split it.
bool isAlphanumeric(char32_t c)
{
    return QChar::isLetter(c) || QChar::isMark(c) || QChar::isNumber(c);
}

// Case folding and diacritic removal: decompose, drop the combining marks
// that decomposition split off, fold the case.
QString foldCaseAndDiacritics(const QString& text)
{
    // The compatibility form also takes apart ligatures and full-width letters, so they match
    // their plain spelling. The final composition joins what is left, such as Hangul syllables.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing) {
            continue;
        }
        out.append(QString::fromUcs4(&c, 1));
    }
    return out.toCaseFolded().normalized(QString::NormalizationForm_C);
}

// Looked up with normalised() text, so entries must be written in that form: "N/A" arrives here as
// "n a".
const QSet<QString>& placeholderArtists()
{
    static const QSet<QString> set{QStringLiteral("unknown"), QStringLiteral("unknown artist"),
                                   QStringLiteral("unknown album artist"), QStringLiteral("various artists"),
                                   QStringLiteral("n a")};
    return set;
}

} // namespace

QString separator()
{
    return QStringLiteral(" \u2013 ");
}

QString tidy(const QString& text)
{
    QStringList pieces;
    QString current;
    for (const char32_t c : text.toUcs4()) {
        // Skipped without ending the piece: a zero-width joiner inside a word does not part it.
        if (QChar::category(c) == QChar::Other_Format) {
            continue;
        }
        if (isBreakingSpace(c)) {
            if (!current.isEmpty()) {
                pieces.append(current);
                current.clear();
            }
            continue;
        }
        current.append(QString::fromUcs4(&c, 1));
    }
    if (!current.isEmpty()) {
        pieces.append(current);
    }
    return pieces.join(QLatin1Char(' '));
}

QString plain(const QString& text)
{
    QString drawn;
    drawn.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
            // Line breaks and tabs part words; tidy makes them one space.
            if (isBreakingSpace(c)) {
                // Other control characters vanish without a space, so the letters on either side
                // of them close up.
                drawn.append(QLatin1Char(' '));
            }
            break;
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Other_Surrogate:
            break;
        default:
            drawn.append(QString::fromUcs4(&c, 1));
        }
    }
    return tidy(drawn);
}

QString normalised(const QString& text)
{
    QString folded = foldCaseAndDiacritics(text);
    // Done after folding, so that a full-width ampersand, by then a plain one, is replaced too.
    // The added spaces keep the words apart: "A&B" becomes "a and b".
    folded.replace(QLatin1Char('&'), QStringLiteral(" and "));
    QStringList words;
    QString current;
    for (const char32_t c : folded.toUcs4()) {
        if (isAlphanumeric(c)) {
            current.append(QString::fromUcs4(&c, 1));
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) {
        words.append(current);
    }
    return words.join(QLatin1Char(' '));
}

bool isWorthShowing(const QString& artist)
{
    const QString n = normalised(artist);
    const QList<uint> scalars = n.toUcs4();
    if (std::none_of(scalars.begin(), scalars.end(), [](uint c) { return isLetter(c); })) {
        return false;
    }
    if (placeholderArtists().contains(n)) {
        return false;
    }
    static const QString trackPrefix = QStringLiteral("track ");
    // Normalised text never ends in a space, so a match leaves at least one character to test, and
    // "track" alone passes as a name. "Track 07" is turned down; "Track 7b" is kept because of its
    // "b".
    if (n.startsWith(trackPrefix)) {
        const QList<uint> rest = n.mid(trackPrefix.size()).toUcs4();
        for (const uint c : rest) {
            if (!QChar::isNumber(c)) {
                return true;
            }
        }
        return false;
    }
    return true;
}

bool mentions(const QString& haystack, const QString& needle)
{
    const QString space = QStringLiteral(" ");
    // The added spaces bind the match to whole words, also at either end: "art" is not found in
    // "party". A needle that normalises to nothing becomes two spaces, which occur only when the
    // haystack is empty too.
    return (space + normalised(haystack) + space).contains(space + normalised(needle) + space);
}

QString line(const QString& title, const QString& artist, MenuBarTextStyle style, bool checksTitleForArtist)
{
    const QString t = tidy(title);
    if (t.isEmpty() || style == MenuBarTextStyle::title) {
        return t;
    }
    const QString a = tidy(artist);
    if (!isWorthShowing(a)) {
        return t;
    }
    // With the check on, "Duet (feat. Quenlow)" by Quenlow stays as it is instead of naming the
    // artist twice.
    if (checksTitleForArtist && mentions(t, a)) {
        return t;
    }
    return style == MenuBarTextStyle::artistTitle ? a + separator() + t : t + separator() + a;
}

QString example(MenuBarTextStyle style)
{
    if (style == MenuBarTextStyle::title) {
        return QStringLiteral("The title on its own.");
    }
    // Composed by line() itself, so the preview follows the real order and separator.
    return QStringLiteral("Shows as: ")
        + line(QStringLiteral("Waiting in Vain"), QStringLiteral("Quenlow"), style, true);
}

} // namespace larkspin::MenuBarTextPolicy
