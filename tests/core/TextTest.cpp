/*
 * Checks text helpers that work on what a reader sees rather than on UTF-16 units: comparison and
 * hashing under canonical equivalence, and counting, cutting and locating by grapheme or by
 * scalar. The samples are strings where these counts differ, such as combining accents, surrogate
 * pairs and joined emoji.
 */
#include "core/Text.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(Text, CanonicalEqualityAndHashAgree)
{
    // Four UTF-16 units against five for the same word, so plain comparison tells them apart.
    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(Text::canonicalEqual(composed, decomposed));
    EXPECT_EQ(Text::canonicalHash(composed), Text::canonicalHash(decomposed));
    EXPECT_FALSE(Text::canonicalEqual(composed, QStringLiteral("cafe")));
}

TEST(Text, GraphemesAndScalarsCountWhatTheUserSees)
{
    struct Case {
        QString text;
        qsizetype graphemes;
        qsizetype scalars;
    };
    const Case cases[] = {
        {QString(), 0, 0},
        {QStringLiteral("abc"), 3, 3},
        {QString::fromUtf8("e\u0301x"), 2, 3},                 // combining accent
        {QString::fromUtf8("\U0001F600!"), 2, 2},               // astral emoji: 2 UTF-16 units
        {QString::fromUtf8("\U0001F468\u200D\U0001F469"), 1, 3}, // ZWJ sequence
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::graphemeCount(c.text), c.graphemes) << c.text.toStdString();
        EXPECT_EQ(Text::scalarCount(c.text), c.scalars) << c.text.toStdString();
    }
    // Cutting must not split a character: the accent stays with its letter, and one scalar of an
    // emoji keeps both of its UTF-16 units. Asking for more than there is gives the whole text.
    EXPECT_EQ(Text::graphemeLeft(QString::fromUtf8("e\u0301xy"), 1), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(Text::graphemeLeft(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(Text::scalarLeft(QString::fromUtf8("\U0001F600\U0001F600"), 1), QString::fromUtf8("\U0001F600"));
}

TEST(Text, GraphemeStartsAreTheUtf16OffsetsOfEachCharacter)
{
    struct Case {
        QString text;
        QList<qsizetype> starts;
    };
    // In the fifth case the joined emoji take 2 + 1 + 2 = 5 units from offset 1, so the blank
    // starts at 6. A carriage return with its line feed is one grapheme, which puts x at 2.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("ab"), {0, 1}},
        {QString::fromUtf8("e\u0301x"), {0, 2}},
        {QString::fromUtf8("\U0001F600!"), {0, 2}},
        {QString::fromUtf8("a\U0001F468\u200D\U0001F469 "), {0, 1, 6}},
        {QStringLiteral("\r\nx"), {0, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::graphemeStarts(c.text), c.starts) << c.text.toStdString();
        EXPECT_EQ(Text::graphemeStarts(c.text).size(), Text::graphemeCount(c.text)) << c.text.toStdString();
    }
}

} // namespace
} // namespace larkspin
