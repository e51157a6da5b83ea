#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>

// Unicode helpers shared by every rule that compares, counts or cuts text, so
// that one definition of "character" and "equal text" holds everywhere.
namespace larkspin::Text {

// Canonical composition (NFC).
QString nfc(const QString& s);

// Unicode canonical equivalence: a combining accent equals its precomposed form.
bool canonicalEqual(const QString& a, const QString& b);

// Hash that agrees with canonicalEqual.
std::size_t canonicalHash(const QString& s, std::size_t seed = 0);

// User-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(QStringView s);
QString graphemeLeft(const QString& s, qsizetype count);
// The UTF-16 offset at which each user-perceived character begins, in order:
// one entry per character, so character i spans starts[i] up to the next
// start (or the end of s).
QList<qsizetype> graphemeStarts(QStringView s);

// Unicode scalars (code points); a lone surrogate counts as one.
qsizetype scalarCount(QStringView s);
QString scalarLeft(const QString& s, qsizetype count);

} // namespace larkspin::Text
