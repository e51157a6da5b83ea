/*
 * Checks that a text over the length limit is cut to it, that a shorter one is untouched, and that
 * a cut never leaves half of a surrogate pair.
 */
#include "core/async/TextLengthPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;

TEST(TextLengthPolicy, CutsLongTextsToTheLimitWithoutPartingASurrogatePair)
{
    constexpr qsizetype kMax = TextLengthPolicy::maxLength;
    const QString note = QString::fromUtf16(u"\U0001F3B5"); // two UTF-16 units
    const QString a(kMax, QLatin1Char('a'));
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // A pair that starts on the last allowed unit would be split, so the result is one unit short
    // of the limit; started one unit earlier, it fits whole. A high surrogate followed by 'b' is
    // no pair and stays.
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"short", QStringLiteral("Song"), QStringLiteral("Song")},
        {"exactly the limit", a, a},
        {"one over", a + QLatin1Char('b'), a},
        {"a megabyte", QString(1'000'000, QLatin1Char('x')), QString(kMax, QLatin1Char('x'))},
        {"a pair across the limit", a.left(kMax - 1) + note + QLatin1Char('b'), a.left(kMax - 1)},
        {"a pair that ends at the limit", a.left(kMax - 2) + note + QLatin1Char('b'), a.left(kMax - 2) + note},
        {"a lone high surrogate at the limit", a.left(kMax - 1) + QChar(0xD83C) + QLatin1Char('b'),
         a.left(kMax - 1) + QChar(0xD83C)},
    };
    for (const Case& c : cases) {
        const QString cut = TextLengthPolicy::capped(c.text);
        EXPECT_EQ(cut, c.expected) << c.name;
        // What is kept holds no spare room from the long text.
        EXPECT_LE(cut.capacity(), kMax) << c.name;
    }
}
