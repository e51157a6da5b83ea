/*
 * Checks how LRC text becomes lyric lines: which tags count as times, how text is shared between
 * them, how lines are ordered and numbered, and how word timing is derived. Test strings go
 * straight into LRCParser::parse, and expectLines compares the result field by field. The last
 * test feeds malformed and oversized input and asks for little more than sorted output.
 */
#include "lyrics/LRCParser.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {
struct Expect {
    // The time in milliseconds, a dash and the line's place in the sorted result, so 12.5 s in
    // second place gives 12500-1.
    QString id;
    double time;
    QString text;
    // Time at which a later blank line ends the singing; empty when no blank line comes before the
    // next sung one.
    std::optional<double> singingEnd;
};

void expectLines(const QList<LyricLine>& lines, const QList<Expect>& expected)
{
    // Guards the indexing below: the assertion leaves the helper when the counts differ.
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].id, expected[i].id) << i;
        EXPECT_DOUBLE_EQ(lines[i].timeSeconds, expected[i].time) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(lines[i].singingEndSeconds, expected[i].singingEnd) << i;
    }
}
} // namespace

TEST(LRCParser, TagsMetadataBlanksAndSorting)
{
    // Hello stands first in the input but second in the result, because lines are sorted by time.
    // The bare tag at 14.20 gives no line of its own and becomes Hello's singing end, while the ti
    // tag leaves nothing behind.
    const auto lines = LRCParser::parse(QStringLiteral("[ti:Title]\r\n[00:12.5]Hello\n[00:10.00][01:00.00]Chorus\n[00:14.20]\n"));
    expectLines(lines, {{QStringLiteral("10000-0"), 10, QStringLiteral("Chorus"), {}},
                        {QStringLiteral("12500-1"), 12.5, QStringLiteral("Hello"), 14.2},
                        {QStringLiteral("60000-2"), 60, QStringLiteral("Chorus"), {}}});
}

TEST(LRCParser, TimeTagForms)
{
    struct Case {
        QString text;
        std::optional<double> time; // none: no line
    };
    // A second colon works like the dot, so 01:02:03 is 62.03 s. The fraction is read by its
    // digits, so .5 is half a second and .05 a twentieth; three digits pass, four do not. Minutes
    // may have one to three digits, but seconds need two.
    const Case cases[] = {
        {QStringLiteral("[01:02:03]x"), 62.03},
        {QStringLiteral("[1:02]x"), 62},
        {QStringLiteral("[999:59.999]x"), 999 * 60 + 59.999},
        {QStringLiteral("[00:01.5]x"), 1.5},
        {QStringLiteral("[00:01.05]x"), 1.05},
        {QStringLiteral("[00:59.99]x"), 59.99},
        {QStringLiteral("[01:59]x"), 119},
        // Seconds run 00 to 59: a 60 is no time, not the next minute.
        {QStringLiteral("[01:60.00]x"), {}},
        {QStringLiteral("[00:60]x"), {}},
        {QStringLiteral("[01:60.00][00:10.00]x"), 10},
        {QStringLiteral("[00:61.00]x"), {}},
        {QStringLiteral("[00:61.00][00:10.00]x"), 10},
        {QStringLiteral("[00:01.1234]x"), {}},
        {QStringLiteral("[00:1.00]x"), {}},
        {QStringLiteral("[\uFF10\uFF10:\uFF11\uFF12]x"), {}},
        {QStringLiteral("plain words"), {}},
        {QStringLiteral("before [00:07.00]after"), 7},
    };
    for (const Case& c : cases) {
        const auto lines = LRCParser::parse(c.text);
        if (!c.time) {
            EXPECT_TRUE(lines.isEmpty()) << c.text.toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 1) << c.text.toStdString();
        EXPECT_NEAR(lines[0].timeSeconds, *c.time, 1e-9);
    }
    // A full-width tag matches, so it still marks where its line's text begins.
    const auto mixed = LRCParser::parse(QStringLiteral("[00:03.00]kept[\uFF10\uFF10:\uFF11\uFF12]tail"));
    ASSERT_EQ(mixed.size(), 1);
    // The full-width tag has no usable time, so tail is dropped instead of being joined to kept or
    // given a line.
    EXPECT_EQ(mixed[0].text, QStringLiteral("kept"));
}

TEST(LRCParser, OnlyConsecutiveLeadingTagsShareText)
{
    // Tags directly in front of one text share it; a tag after text starts its own line.
    expectLines(LRCParser::parse(QStringLiteral("[00:01.00]Hello[00:02.00]World")),
                {{QStringLiteral("1000-0"), 1, QStringLiteral("Hello"), {}},
                 {QStringLiteral("2000-1"), 2, QStringLiteral("World"), {}}});
    // Whitespace between two tags is not text, so both still lead to Both.
    expectLines(LRCParser::parse(QStringLiteral("[00:01.00] [00:05.00]Both")),
                {{QStringLiteral("1000-0"), 1, QStringLiteral("Both"), {}},
                 {QStringLiteral("5000-1"), 5, QStringLiteral("Both"), {}}});
    expectLines(LRCParser::parse(QStringLiteral("[00:01.00]Sung[00:03.00]")),
                {{QStringLiteral("1000-0"), 1, QStringLiteral("Sung"), 3.0}});
}

TEST(LRCParser, EqualTimesKeepOrderAndBlankMustBeStrictlyLater)
{
    // The blank at 5 s is no later than A or B and ends neither. B takes the blank at 7 s; A does
    // not, since B comes between them.
    expectLines(LRCParser::parse(QStringLiteral("[00:05.00]A\n[00:05.00]\n[00:05.00]B\n[00:07.00]\n[00:09.00]C")),
                {{QStringLiteral("5000-0"), 5, QStringLiteral("A"), {}},
                 {QStringLiteral("5000-1"), 5, QStringLiteral("B"), 7.0},
                 {QStringLiteral("9000-2"), 9, QStringLiteral("C"), {}}});
}

TEST(LRCParser, WordTimingCountsGraphemes)
{
    struct Case {
        QString text;
        QString lineText;
        // Each entry holds a start time and the count of characters from the line's start to the
        // word's end. Hello ends at 5, not 6, as the trailing space is left out, and the closing
        // tag at 6.80 adds no entry. A single timed word gives no list at all.
        std::optional<QList<LyricWord>> words;
    };
    const Case cases[] = {
        {QStringLiteral("[00:05.00]<00:05.00>Hel<00:05.40>lo <00:06.00>world<00:06.80>"), QStringLiteral("Hello world"),
         QList<LyricWord>{{5.0, 3}, {5.4, 5}, {6.0, 11}}},
        {QStringLiteral("[00:20.00]<00:20.00>Solo"), QStringLiteral("Solo"), std::nullopt},
        // A decomposed accent and an emoji sequence are one character each.
        {QStringLiteral("[00:01.00]<00:01.00>e\u0301t<00:02.00>\U0001F469\u200D\U0001F467 x"),
         QStringLiteral("e\u0301t\U0001F469\u200D\U0001F467 x"), QList<LyricWord>{{1.0, 2}, {2.0, 5}}},
        // A word that ends no further than the one before it is dropped.
        {QStringLiteral("[00:01.00]<00:01.00>ab<00:02.00> <00:03.00>cd"), QStringLiteral("ab cd"),
         QList<LyricWord>{{1.0, 2}, {3.0, 5}}},
    };
    for (const Case& c : cases) {
        const auto lines = LRCParser::parse(c.text);
        ASSERT_EQ(lines.size(), 1) << c.text.toStdString();
        EXPECT_EQ(lines[0].text, c.lineText);
        EXPECT_EQ(lines[0].words, c.words) << c.text.toStdString();
    }
}

TEST(LRCParser, HostileInputNeitherCrashesNorHangs)
{
    QString manyTags;
    for (int i = 0; i < 5000; ++i) {
        manyTags += QStringLiteral("[00:%1.00]").arg(i % 60, 2, 10, QLatin1Char('0'));
    }
    manyTags += QStringLiteral("end");
    QString manyWords = QStringLiteral("[00:01.00]");
    for (int i = 0; i < 5000; ++i) {
        manyWords += QStringLiteral("<00:01.%1>w").arg(i % 100, 2, 10, QLatin1Char('0'));
    }
    const QByteArray invalidUtf8("[00:01.00]\xff\xfe\xc3(\x80 ok\n[00:02.00]\xed\xa0\x80");
    const QString inputs[] = {
        manyTags,
        manyWords,
        QString::fromUtf8(invalidUtf8),
        QStringLiteral("[99999999999999999999:00.00]x"),
        QString(QChar(0xD800)) + QStringLiteral("[00:01.00]") + QChar(0xDC00),
        QString(100000, QLatin1Char('[')),
        QStringLiteral("<00:01.00>only words"),
    };
    for (const QString& input : inputs) {
        const auto lines = LRCParser::parse(input);
        // Compares neighbours, so an empty or one-line result passes.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            EXPECT_LE(lines[i - 1].timeSeconds, lines[i].timeSeconds);
        }
    }
    // One line per tag: equal times are not merged, even with one shared text.
    EXPECT_EQ(LRCParser::parse(manyTags).size(), 5000);
}
