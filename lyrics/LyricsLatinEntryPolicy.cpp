/*
 * Finds, for a lyric not written in Latin letters, another record that holds the same words in
 * Latin letters. latinAlternative drops candidates by script, sync and duration, then compares
 * sameWordsKey sets. A key comes from text that is transliterated, stripped of marks, lower-cased,
 * sound-folded and cut into three-letter runs, so differing romanisations of the same words can
 * still share runs. The transliterator is the only state kept between calls.
 */
#include "lyrics/LyricsLatinEntryPolicy.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace larkspin::LyricsLatinEntryPolicy {

namespace {

// These are ranges, not a letter test: digits, punctuation and combining marks below U+0370 pass
// too, so latinShare filters with isAlphabetic and isMark first.
bool isLatinScalar(char32_t c)
{
    return c <= 0x036F || (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0x2C60 && c <= 0x2C7F)
           || (c >= 0xA720 && c <= 0xA7FF) || (c >= 0xFB00 && c <= 0xFB06) || (c >= 0xFF21 && c <= 0xFF3A)
           || (c >= 0xFF41 && c <= 0xFF5A);
}

bool isMark(char32_t c)
{
    const auto type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool isAlphabetic(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC); }

// Any-Latin is costly to build and not safe to share between threads while
// it runs, so one instance is built on first use and used under a lock.
std::optional<QString> transliterateToLatin(const QString& text)
{
    static std::mutex mutex;
    static std::unique_ptr<icu::Transliterator> transliterator;
    static bool built = false;
    std::lock_guard lock(mutex);
    if (!built) {
        // Set before the attempt, so a failed build is not retried: later calls return none and
        // sameWordsKey goes on with the text as it is.
        built = true;
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            transliterator.reset();
        }
    }
    if (!transliterator) {
        return std::nullopt;
    }
    icu::UnicodeString value(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
    transliterator->transliterate(value);
    return QString(reinterpret_cast<const QChar*>(value.getBuffer()), value.length());
}

QString stripDiacritics(const QString& text)
{
    // Form D splits é into e and a combining accent, so dropping non-spacing marks leaves the bare
    // e; form C then recomposes what remains.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (u_charType(UChar32(c)) != U_NON_SPACING_MARK) {
            kept.append(QString::fromUcs4(&c, 1));
        }
    }
    return kept.normalized(QString::NormalizationForm_C);
}

// Sound folding of one lower-case ASCII letter; 0 when it is dropped.
char foldLetter(char c)
{
    // Romanisations differ most in vowels, h and close consonants, so these are dropped or merged:
    // "shizuka" and "sizuka" both fold to "sjk".
    switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': case 'h':
        return 0;
    case 'w': return 'v';
    case 'f': return 'p';
    case 'q': return 'k';
    case 'c': return 'k';
    case 'z': return 'j';
    case 'm': return 'n';
    default: return c;
    }
}

void endWord(std::string& word, QSet<QString>& key)
{
    // Written as i + 3 because size() - 3 would wrap for short words. "sjkn" gives "sjk" and
    // "jkn"; a word under three letters adds nothing.
    for (std::size_t i = 0; i + 3 <= word.size(); ++i) {
        key.insert(QString::fromLatin1(word.data() + i, 3));
    }
    word.clear();
}

bool isBetter(const Candidate& a, const Candidate& b)
{
    if (a.isSynced != b.isSynced) {
        return a.isSynced;
    }
    if (a.score != b.score) {
        return a.score > b.score;
    }
    // The lower id settles a full tie, so the pick does not hang on the order of the candidates.
    return a.id < b.id;
}

} // namespace

double latinShare(const QString& text)
{
    qint64 latin = 0;
    qint64 other = 0;
    for (const char32_t c : text.toUcs4()) {
        if (!isAlphabetic(c) || isMark(c)) {
            continue;
        }
        if (isLatinScalar(c)) {
            ++latin;
        } else {
            ++other;
        }
    }
    if (latin + other == 0) {
        // Text without letters counts as Latin, so latinAlternative looks for no partner for an
        // empty base.
        return 1.0;
    }
    return double(latin) / double(latin + other);
}

QSet<QString> sameWordsKey(const QString& text)
{
    QString value = text;
    if (!isLatin(value)) {
        if (auto latin = transliterateToLatin(value)) {
            value = *latin;
        }
    }
    value = stripDiacritics(value).toLower();

    QSet<QString> key;
    std::string word;
    for (const char32_t c : value.toUcs4()) {
        if (c < 0x80) {
            const char ascii = char(c);
            if (ascii >= 'a' && ascii <= 'z') {
                const char folded = foldLetter(ascii);
                // Repeats are compared after folding and across dropped letters, so "mama" becomes
                // a single n.
                if (folded != 0 && (word.empty() || word.back() != folded)) {
                    word.push_back(folded);
                }
            } else if (ascii == '\n') {
                // Spaces, digits and punctuation match no branch, so a run continues across them
                // and different word division gives the same key. Only a line break or a letter
                // outside ASCII ends it.
                endWord(word, key);
            } else if (ascii >= 'A' && ascii <= 'Z') {
                // Cannot occur after lower-casing; kept out of the word.
            }
        } else if (isAlphabetic(c)) {
            endWord(word, key);
        }
    }
    endWord(word, key);
    return key;
}

std::optional<Candidate> latinAlternative(const Candidate& base, const QList<Candidate>& candidates,
                                          double durationTolerance)
{
    if (isLatin(base.text)) {
        return std::nullopt;
    }
    const QSet<QString> baseKey = sameWordsKey(base.text);
    std::optional<Candidate> pick;
    for (const Candidate& candidate : candidates) {
        if (candidate.id == base.id || !isLatin(candidate.text)) {
            continue;
        }
        if (!candidate.isSynced && base.isSynced) {
            continue;
        }
        // The negated comparison also rejects a difference that is not a number; an unknown
        // difference passes.
        if (candidate.durationDifference && !(*candidate.durationDifference <= durationTolerance)) {
            continue;
        }
        // A base with fewer than 20 runs is too short to compare by words, so its candidates pass
        // on script, sync and duration alone.
        if (baseKey.size() >= 20) {
            const QSet<QString> key = sameWordsKey(candidate.text);
            if (key.isEmpty()) {
                continue;
            }
            // intersect changes the set it is called on, hence the copy of baseKey. The share is
            // taken of the base's runs: with 50 of them, 30 shared gives 0.6 and stays, 29 gives
            // 0.58 and is dropped.
            const double shared = double(QSet<QString>(baseKey).intersect(key).size());
            if (shared / double(baseKey.size()) < 0.6) {
                continue;
            }
        }
        if (!pick || isBetter(candidate, *pick)) {
            pick = candidate;
        }
    }
    return pick;
}

} // namespace larkspin::LyricsLatinEntryPolicy
