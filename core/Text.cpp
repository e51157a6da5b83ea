/*
 * Compares, counts and cuts text by its composed form, by grapheme or by code point.
 * canonicalEqual and canonicalHash both go through nfc, which keeps them in agreement.
 */
#include "core/Text.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace larkspin::Text {

QString nfc(const QString& s)
{
    // ASCII is always composed; skip the normaliser in that common case.
    bool ascii = true;
    for (QChar c : s) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    return ascii ? s : s.normalized(QString::NormalizationForm_C);
}

bool canonicalEqual(const QString& a, const QString& b)
{
    // Identical code units need no composing; only a mismatch pays for nfc.
    if (a == b) {
        return true;
    }
    return nfc(a) == nfc(b);
}

std::size_t canonicalHash(const QString& s, std::size_t seed)
{
    return qHash(nfc(s), seed);
}

qsizetype graphemeCount(QStringView s)
{
    if (s.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    qsizetype count = 0;
    // The finder starts at 0 and reports where each character ends: "ab" gives 1, 2, then -1, so
    // the count is 2.
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString graphemeLeft(const QString& s, qsizetype count)
{
    if (count <= 0) {
        return {};
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype seen = 0;
    qsizetype pos = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // s has fewer than count characters, so all of it is the answer.
        if (next == -1) {
            return s;
        }
        pos = next;
        ++seen;
    }
    return s.left(pos);
}

QList<qsizetype> graphemeStarts(QStringView s)
{
    QList<qsizetype> starts;
    if (s.isEmpty()) {
        return starts;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    // The last boundary is s.size(), where no character begins, so it is left out: "ab" gives 0
    // and 1.
    for (qsizetype at = 0; at >= 0 && at < s.size(); at = finder.toNextBoundary()) {
        starts.append(at);
    }
    return starts;
}

qsizetype scalarCount(QStringView s)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

QString scalarLeft(const QString& s, qsizetype count)
{
    qsizetype seen = 0;
    qsizetype i = 0;
    // A surrogate pair moves i by two but seen by one, so a cut never splits it: one such pair
    // before "a" with a count of 1 keeps two code units. A count of zero or less gives empty text.
    while (i < s.size() && seen < count) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
        }
        ++i;
        ++seen;
    }
    return s.left(i);
}

} // namespace larkspin::Text
