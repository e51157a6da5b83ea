/*
 * Checks the timing rules behind the moving lyrics: when a line ends, how a change of moment is
 * classified, how text is cut into pieces, when each piece is sung and how far it is filled. The
 * functions build on one another: line bounds and sung ends give spans, spans give fill keyframes,
 * and keyframes give a fraction for a time. Tables with worked numbers cover each step first. The
 * last test then sends random and broken lines through the chain and checks rules instead of
 * values. Times are in seconds, and positions count user-perceived characters, not code units.
 */
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include "core/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace larkspin {
namespace {

// The id comes from the start time alone, so two lines with the same start would share it. The
// text is the same for each line, since line ends depend only on times here.
LyricLine line(double start, std::optional<double> singingEnd = {})
{
    LyricLine l;
    l.id = QString::number(start);
    l.timeSeconds = start;
    l.text = QStringLiteral("la");
    l.singingEndSeconds = singingEnd;
    return l;
}

TEST(DesktopLyricsTimelineTest, LineEndIsTheNextStartOrTheLastLinesSingingEnd)
{
    struct Case {
        const char* name;
        QList<LyricLine> lines;
        qsizetype index;
        double end;
    };
    // A line never ends before it starts: with starts 5 and 3 the first ends at 5. The last line
    // uses its singing end only if that lies after its start; otherwise it lasts 5 s, so starts of
    // 4 and 2 give 9 and 7. An index outside the list gives 0.
    const Case cases[] = {
        {"an inner line ends where the next starts", {line(1), line(4), line(9)}, 1, 9},
        {"a next line that starts earlier ends it at its own start", {line(5), line(3)}, 0, 5},
        {"the last line with a later singing end", {line(1), line(4, 6.5)}, 1, 6.5},
        {"the last line's singing end not after its start", {line(1), line(4, 4)}, 1, 9},
        {"the last line without a singing end", {line(2)}, 0, 7},
        {"an inner line's singing end is not its end", {line(1, 2), line(4)}, 0, 4},
        {"below the list", {line(1)}, -1, 0},
        {"past the list", {line(1)}, 1, 0},
        {"no lines", {}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DesktopLyricsTimeline::lineEnd(c.lines, c.index), c.end) << c.name;
    }
}

using DesktopLyricsTimeline::Change;
using DesktopLyricsTimeline::CharRange;
using DesktopLyricsTimeline::FillPoint;
using DesktopLyricsTimeline::Moment;
using DesktopLyricsTimeline::Span;
using DesktopLyricsTimeline::TimeWindow;

// Unlike line(), this takes the text and optional timed words, and the id combines start and text.
// The text is read as UTF-8, so accents and emoji can be passed as plain literals.
LyricLine sungLine(double start, const char* text, std::optional<double> singingEnd = {},
                   std::optional<QList<LyricWord>> words = {})
{
    LyricLine l;
    l.id = QString::number(start) + QString::fromUtf8(text);
    l.timeSeconds = start;
    l.text = QString::fromUtf8(text);
    l.words = std::move(words);
    l.singingEndSeconds = singingEnd;
    return l;
}

// Writes half-open ranges as text, for example "0..<5 6..<11", so that a whole list fits into one
// expected string and a failure prints readably. An empty list gives an empty string.
std::string ranges(const QList<CharRange>& list)
{
    std::string text;
    for (const CharRange& r : list) {
        text += (text.empty() ? "" : " ") + std::to_string(r.lower) + "..<" + std::to_string(r.upper);
    }
    return text;
}

TEST(DesktopLyricsTimelineTest, SignatureTellsEditedOrRetimedLinesFromTheSameOnes)
{
    const QList<LyricLine> base{sungLine(0, "caf\u00e9"), sungLine(4, "two")};
    struct Case {
        const char* name;
        QList<LyricLine> lines;
        bool same;
    };
    // Each variant is a copy of base with one kind of edit. QList shares its data until a write,
    // so these edits leave base as it was.
    QList<LyricLine> otherIds = base;
    otherIds[0].id = QStringLiteral("x");
    otherIds[1].words = QList<LyricWord>{{4, 1}, {5, 3}};
    otherIds[1].singingEndSeconds = 6;
    QList<LyricLine> negativeZero = base;
    // -0.0 equals 0.0 but has other bits, so a signature that hashed the raw bytes of the start
    // time would take this for a different line.
    negativeZero[0].timeSeconds = -0.0;
    QList<LyricLine> decomposed = base;
    // A plain e followed by U+0301 is canonically the same text as the single accented letter in
    // base, although the code units differ.
    decomposed[0].text = QStringLiteral("cafe\u0301");
    QList<LyricLine> edited = base;
    edited[1].text = QStringLiteral("too");
    QList<LyricLine> retimed = base;
    retimed[1].timeSeconds = 4.01;
    QList<LyricLine> longer = base;
    longer << sungLine(9, "");
    QList<LyricLine> swapped{base[1], base[0]};
    const Case cases[] = {
        {"ids, words and singing ends do not count", otherIds, true},
        {"a start of -0 is 0", negativeZero, true},
        {"a decomposed accent is the same text", decomposed, true},
        {"an edited text", edited, false},
        {"a moved start", retimed, false},
        {"one more line", longer, false},
        {"the same lines in another order", swapped, false},
        {"no lines", {}, false},
    };
    // Equal signatures are required for the lines that count as the same. A std::size_t cannot
    // tell apart all possible lists, so the unequal cases hold for these inputs and are no promise
    // that two lists can never collide.
    const std::size_t signature = DesktopLyricsTimeline::signature(base);
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopLyricsTimeline::signature(c.lines) == signature, c.same) << c.name;
    }
}

TEST(DesktopLyricsTimelineTest, ChangeTakesTheFirstTestThatHolds)
{
    const Moment shown{QStringLiteral("song"), 7, 3, 20.0, true};
    const auto moved = [&](auto edit) {
        Moment m = shown;
        edit(m);
        return m;
    };
    struct Case {
        const char* name;
        Moment to;
        Change change;
    };
    // The order of the tests matters. A different song or signature comes first, then the active
    // index, where exactly one more is an advance even if time fell from 20 to 2. On the same
    // line, 1.5 s back is a jump and wins over a stopped clock, while 1.4 s back is ignored. Only
    // after that can more than 0.08 s forward, or a change in running, ask for a retime.
    const Case cases[] = {
        {"another song", moved([](Moment& m) { m.songKey = QStringLiteral("other"); }), Change::newSong},
        {"other lines", moved([](Moment& m) { m.signature = 8; }), Change::newSong},
        {"another song wins over the next line",
         moved([](Moment& m) { m.songKey = QStringLiteral("other"), m.activeIndex = 4; }), Change::newSong},
        {"the next line", moved([](Moment& m) { m.activeIndex = 4; }), Change::advance},
        {"the next line with time gone back", moved([](Moment& m) { m.activeIndex = 4, m.lyricTime = 2; }),
         Change::advance},
        {"two lines on", moved([](Moment& m) { m.activeIndex = 5; }), Change::jump},
        {"one line back", moved([](Moment& m) { m.activeIndex = 2; }), Change::jump},
        {"from before the first line to the first", moved([](Moment& m) { m.activeIndex = -1; }), Change::jump},
        {"1.5 s back", moved([](Moment& m) { m.lyricTime = 18.5; }), Change::jump},
        {"1.4 s back", moved([](Moment& m) { m.lyricTime = 18.6; }), Change::unchanged},
        {"0.08 s on", moved([](Moment& m) { m.lyricTime = 20.0625; }), Change::unchanged},
        {"0.09 s on", moved([](Moment& m) { m.lyricTime = 20.09; }), Change::retime},
        {"the clock stopped", moved([](Moment& m) { m.running = false; }), Change::retime},
        {"the clock stopped 1.5 s back", moved([](Moment& m) { m.running = false, m.lyricTime = 18.5; }),
         Change::jump},
        {"a time that is not a number", moved([](Moment& m) { m.lyricTime = std::nan(""); }), Change::unchanged},
        {"nothing", shown, Change::unchanged},
    };
    // Without an earlier moment there is nothing to compare with, whatever the new one holds.
    EXPECT_EQ(DesktopLyricsTimeline::change(std::nullopt, shown), Change::firstScene);
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopLyricsTimeline::change(shown, c.to), c.change) << c.name;
    }
    // Exactly 0.08 s on: the bound itself is still unchanged.
    EXPECT_EQ(DesktopLyricsTimeline::change(moved([](Moment& m) { m.lyricTime = 0; }),
                                            moved([](Moment& m) { m.lyricTime = 0.08; })),
              Change::unchanged);
    // The largest index has no successor, so adding one to it to look for an advance would
    // overflow. The step down to -1 must still come out as a jump.
    const qint64 last = std::numeric_limits<qint64>::max();
    EXPECT_EQ(DesktopLyricsTimeline::change(moved([&](Moment& m) { m.activeIndex = last; }),
                                            moved([](Moment& m) { m.activeIndex = -1; })),
              Change::jump);
}

TEST(DesktopLyricsTimelineTest, WordsAndPiecesCutUserPerceivedCharacters)
{
    struct Case {
        const char* name;
        QString text;
        const char* words;
        const char* pieces;
    };
    // Pieces are the words, unless the text has at most one word and more than six characters;
    // then each character is its own piece. " abcdef " holds one word of six letters, but its
    // eight characters pass the limit, so 1..<7 is cut into six. Seven spaces have no word and are
    // cut over the whole text, while three spaces give nothing.
    const Case cases[] = {
        {"two five-letter words", QStringLiteral("hello world"), "0..<5 6..<11", "0..<5 6..<11"},
        {"leading, trailing and repeated whitespace", QStringLiteral("  a \t\u00a0 bc\n"), "2..<3 7..<9",
         "2..<3 7..<9"},
        {"seven characters without spaces", QStringLiteral("abcdefg"), "0..<7",
         "0..<1 1..<2 2..<3 3..<4 4..<5 5..<6 6..<7"},
        {"six characters without spaces", QStringLiteral("abcdef"), "0..<6", "0..<6"},
        {"one word among spaces, cut within the word", QStringLiteral(" abcdef "), "1..<7",
         "1..<2 2..<3 3..<4 4..<5 5..<6 6..<7"},
        {"seven spaces, cut over the whole text", QStringLiteral("       "), "",
         "0..<1 1..<2 2..<3 3..<4 4..<5 5..<6 6..<7"},
        {"a few spaces", QStringLiteral("   "), "", ""},
        {"no text", QString(), "", ""},
        {"an accent and an emoji family are one character each",
         QStringLiteral("cafe\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467 ok"), "0..<4 5..<6 7..<9",
         "0..<4 5..<6 7..<9"},
        {"a line break of two code units", QStringLiteral("a\r\nb"), "0..<1 2..<3", "0..<1 2..<3"},
        {"a stray accent on a space still separates", QStringLiteral("a \u0301b"), "0..<1 2..<3", "0..<1 2..<3"},
        {"unspaced CJK fills per character", QStringLiteral("\u4eca\u65e5\u306f\u3044\u3044\u5929\u6c17"),
         "0..<7", "0..<1 1..<2 2..<3 3..<4 4..<5 5..<6 6..<7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ranges(DesktopLyricsTimeline::words(c.text)), c.words) << c.name;
        EXPECT_EQ(ranges(DesktopLyricsTimeline::pieces(c.text)), c.pieces) << c.name;
    }
}

TEST(DesktopLyricsTimelineTest, MarkedAndSungEnds)
{
    // Each timed word holds its start time and the character position where it ends. The times are
    // in seconds of the song, not offsets into the line.
    const QList<LyricWord> lastAtFourAndAHalf{{10, 3}, {14.5, 7}};
    const QList<LyricWord> lastPastTheNextLine{{10, 3}, {45, 7}};
    const QList<LyricWord> lastNotANumber{{10, 3}, {std::nan(""), 7}};
    const char* twenty = "a b c d e f g h i j k l m n o p q r s t";
    struct Case {
        const char* name;
        QList<LyricLine> lines;
        qsizetype index;
        std::optional<double> marked;
        double sung;
    };
    // A singing end is marked only strictly between the line's own start and the next one. Without
    // a mark, the line is taken as sung until its end if the gap is 10 s or shorter. Longer gaps
    // are guessed: the figures fit 0.8 s plus 0.4 s a word, which gives 1.2 s for one word and 2 s
    // for three, and twenty words stop at 6 s. A last timed word at 14.5 s moves the end to 14.9
    // s, and one at 45 s is held at the next start, 40 s.
    const Case cases[] = {
        {"a singing end at the next start is not marked",
         {sungLine(0, "a b", 10), sungLine(10, "c")}, 0, std::nullopt, 10},
        {"0.01 s earlier it is", {sungLine(0, "a", 9.99), sungLine(10, "c")}, 0, 9.99, 9.99},
        {"a singing end at the start is not marked, and the gap is guessed",
         {sungLine(5, "a", 5), sungLine(30, "c")}, 0, std::nullopt, 6.2},
        {"the last line's singing end 3 s on", {sungLine(2, "a", 5)}, 0, 5, 5},
        {"the last line without one ends 5 s on", {sungLine(2, "a b c")}, 0, std::nullopt, 7},
        {"a successor that starts earlier", {sungLine(5, "a b"), sungLine(3, "c")}, 0, std::nullopt, 5},
        {"8 s before the next line, no guess", {sungLine(0, "a b c"), sungLine(8, "d")}, 0, std::nullopt, 8},
        {"three words 30 s before the next line", {sungLine(10, "one two three"), sungLine(40, "d")}, 0,
         std::nullopt, 12},
        {"the last of two timed words at 4.5 s",
         {sungLine(10, "one two", {}, lastAtFourAndAHalf), sungLine(40, "d")}, 0, std::nullopt, 14.9},
        {"a timed word past the next line", {sungLine(10, "one two", {}, lastPastTheNextLine), sungLine(40, "d")},
         0, std::nullopt, 40},
        {"a timed word that is not a number is no evidence",
         {sungLine(10, "one two three", {}, lastNotANumber), sungLine(40, "d")}, 0, std::nullopt, 12},
        {"many words guess at most 6 s", {sungLine(10, twenty), sungLine(40, "d")}, 0, std::nullopt, 16},
        {"an empty text counts as one word", {sungLine(0, ""), sungLine(20, "d")}, 0, std::nullopt, 1.2},
        {"a singing end that is not a number", {sungLine(0, "a", std::nan("")), sungLine(8, "d")}, 0,
         std::nullopt, 8},
        {"below the list", {sungLine(0, "a", 1)}, -1, std::nullopt, 0},
        {"past the list", {sungLine(0, "a", 1)}, 1, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopLyricsTimeline::markedEnd(c.lines, c.index), c.marked) << c.name;
        // The expected values are decimal sums such as 14.5 + 0.4, which binary doubles only
        // approximate; hence a tolerance instead of equality.
        EXPECT_NEAR(DesktopLyricsTimeline::sungEnd(c.lines, c.index), c.sung, 1e-12) << c.name;
    }
}

TEST(DesktopLyricsTimelineTest, DotWindowsOpenOnlyInLongGaps)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QList<LyricLine> lines;
        qsizetype after; // -2: the intro
        std::optional<TimeWindow> window;
    };
    // A window opens 0.6 s after the sung end and closes 0.3 s before the next line: a mark at 6 s
    // and a next start at 10 s give 6.6 to 9.7. It must last at least 2 s, so a mark at 7.2 s,
    // which would leave 7.8 to 9.7, gives none. The intro counts from 0 and needs a first line
    // later than 10 s: 12 s gives 0.6 to 11.7.
    const Case cases[] = {
        {"a marked end 4 s before the next line", {sungLine(0, "a", 6), sungLine(10, "b")}, 0, TimeWindow{6.6, 9.7}},
        {"2.8 s to spare", {sungLine(0, "a", 7.2), sungLine(10, "b")}, 0, std::nullopt},
        {"a marked end opens a gap of 10 s", {sungLine(0, "a", 2), sungLine(10, "b")}, 0, TimeWindow{2.6, 9.7}},
        {"a gap of 10 s without one", {sungLine(0, "a"), sungLine(10, "b")}, 0, std::nullopt},
        {"a long gap after three words", {sungLine(10, "one two three"), sungLine(40, "b")}, 0,
         TimeWindow{12.6, 39.7}},
        {"after the last line", {sungLine(0, "a"), sungLine(40, "b")}, 1, std::nullopt},
        {"after no line", {sungLine(0, "a"), sungLine(40, "b")}, -1, std::nullopt},
        {"a next start that is not a number", {sungLine(0, "a", 2), sungLine(nan, "b")}, 0, std::nullopt},
        {"a next start that never comes", {sungLine(0, "a"), sungLine(inf, "b")}, 0, std::nullopt},
        {"a first line at 12 s", {sungLine(12, "a")}, -2, TimeWindow{0.6, 11.7}},
        {"a first line at 10 s", {sungLine(10, "a")}, -2, std::nullopt},
        {"a first line that is not a number", {sungLine(nan, "a")}, -2, std::nullopt},
        {"a first line that never comes", {sungLine(inf, "a")}, -2, std::nullopt},
        {"no lines", {}, -2, std::nullopt},
    };
    for (const Case& c : cases) {
        // The intro has its own marker, -2, because -1 is a real input here: interludeWindow must
        // answer it with no window.
        const std::optional<TimeWindow> window = c.after == -2
                                                     ? DesktopLyricsTimeline::introWindow(c.lines)
                                                     : DesktopLyricsTimeline::interludeWindow(c.lines, c.after);
        // This has to be an ASSERT: after a mere EXPECT the code below could read an expected
        // window that does not exist.
        ASSERT_EQ(window.has_value(), c.window.has_value()) << c.name;
        if (window) {
            EXPECT_NEAR(window->lower, c.window->lower, 1e-12) << c.name;
            EXPECT_NEAR(window->upper, c.window->upper, 1e-12) << c.name;
        }
    }
}

// A failed ASSERT leaves only this helper, so the caller goes on with its next case. The size
// check comes first because the loop indexes both lists by the same position.
void expectSpans(const QList<Span>& actual, const QList<Span>& expected, const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].charStart, expected[i].charStart) << name << " span " << i;
        EXPECT_EQ(actual[i].charEnd, expected[i].charEnd) << name << " span " << i;
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-12) << name << " span " << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-12) << name << " span " << i;
    }
}

TEST(DesktopLyricsTimelineTest, SpansFollowTimedWordsOrSpreadEvenly)
{
    // "aa bb cc dd" at 10 s, next line at 20 s: sung until 20 s.
    const char* text = "aa bb cc dd";
    // The next line starts 10 s later, which is not long enough for a guess, so the sung end stays
    // at 20 s and the numbers below depend on the words alone.
    const auto withWords = [&](QList<LyricWord> words) {
        return QList<LyricLine>{sungLine(10, text, {}, std::move(words)), sungLine(20, "x")};
    };
    struct Case {
        const char* name;
        QList<LyricLine> lines;
        qsizetype index;
        QList<Span> spans;
    };
    // With two or more timed words, a span runs from the previous charEnd to its own, and ends
    // when the next word starts. In the first case 8 is raised to 10, 25 is lowered to 20 and
    // charEnd 99 becomes 11; the second word at position 5 adds no span, yet its 13 s ends the one
    // before. Otherwise time is spread over all characters, spaces included: 10 s over 11
    // characters puts "bb" from 10 + 30/11 to 10 + 50/11.
    const Case cases[] = {
        {"times clamped to the line, a word that does not pass the cursor still ends the one before, "
         "a charEnd past the text",
         withWords({{8, 2}, {12, 5}, {13, 5}, {25, 99}}), 0, {{0, 2, 10, 12}, {2, 5, 12, 13}, {5, 11, 20, 20}}},
        {"a falling word time ends the word before at its own start", withWords({{15, 2}, {12, 5}}), 0,
         {{0, 2, 15, 15}, {2, 5, 12, 20}}},
        {"word times that are not numbers give way to the line's bounds",
         withWords({{std::nan(""), 2}, {12, 5}, {std::nan(""), 11}}), 0,
         {{0, 2, 10, 12}, {2, 5, 12, 20}, {5, 11, 10, 20}}},
        {"one timed word spreads evenly", withWords({{10, 2}}), 0,
         {{0, 2, 10, 10 + 2 * 10.0 / 11}, {3, 5, 10 + 3 * 10.0 / 11, 10 + 5 * 10.0 / 11},
          {6, 8, 10 + 6 * 10.0 / 11, 10 + 8 * 10.0 / 11}, {9, 11, 10 + 9 * 10.0 / 11, 20}}},
        {"a last charEnd of 0 spreads evenly", withWords({{10, 2}, {11, 0}}), 0,
         {{0, 2, 10, 10 + 2 * 10.0 / 11}, {3, 5, 10 + 3 * 10.0 / 11, 10 + 5 * 10.0 / 11},
          {6, 8, 10 + 6 * 10.0 / 11, 10 + 8 * 10.0 / 11}, {9, 11, 10 + 9 * 10.0 / 11, 20}}},
        {"a long gap spreads up to the guessed sung end", {sungLine(10, "abcdefg"), sungLine(60, "x")}, 0,
         {{0, 1, 10, 10 + 1.2 / 7}, {1, 2, 10 + 1.2 / 7, 10 + 2 * 1.2 / 7}, {2, 3, 10 + 2 * 1.2 / 7, 10 + 3 * 1.2 / 7},
          {3, 4, 10 + 3 * 1.2 / 7, 10 + 4 * 1.2 / 7}, {4, 5, 10 + 4 * 1.2 / 7, 10 + 5 * 1.2 / 7},
          {5, 6, 10 + 5 * 1.2 / 7, 10 + 6 * 1.2 / 7}, {6, 7, 10 + 6 * 1.2 / 7, 11.2}}},
        {"a successor that starts earlier fills at once", {sungLine(10, "a b"), sungLine(5, "x")}, 0,
         {{0, 1, 10, 10}, {2, 3, 10, 10}}},
        {"an empty text", {sungLine(10, "")}, 0, {}},
        {"spaces only", {sungLine(10, "   ")}, 0, {}},
        {"a start that is not a number", {sungLine(std::nan(""), "a b")}, 0, {}},
        {"past the list", withWords({}), 2, {}},
        {"below the list", withWords({}), -1, {}},
    };
    for (const Case& c : cases) {
        expectSpans(DesktopLyricsTimeline::spans(c.lines, c.index), c.spans, c.name);
    }
}

// Same pattern as expectSpans: sizes must match before the lists are indexed together, and the
// fractions and times get a small tolerance because they come from divisions.
void expectKeyframes(const QList<FillPoint>& actual, const QList<FillPoint>& expected, const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].fraction, expected[i].fraction, 1e-12) << name << " keyframe " << i;
        EXPECT_NEAR(actual[i].time, expected[i].time, 1e-12) << name << " keyframe " << i;
    }
}

TEST(DesktopLyricsTimelineTest, FillKeyframesOfAPieceRiseFromNoneToAll)
{
    // Two words sung 1-2 s and 3-5 s, with a breath between them.
    const QList<Span> twoWords{{0, 5, 1, 2}, {5, 11, 3, 5}};
    struct Case {
        const char* name;
        CharRange range;
        QList<Span> spans;
        qsizetype total;
        QList<FillPoint> keyframes;
    };
    // Fractions are relative to the range, not the line. For {2, 8}, character 2 lies two fifths
    // into the first span, at 1.4 s; character 5 is half of the range, at 2 s; character 8 is
    // halfway through the second span, at 4 s. Character 5 gets one keyframe, at the end of the
    // first span, because fractions must strictly rise. A later span with earlier times is held at
    // 5 s, so that fill becomes a step.
    const Case cases[] = {
        {"the whole line holds through the breath", {0, 11}, twoWords, 11, {{0, 1}, {5.0 / 11, 2}, {1, 5}}},
        {"a piece inside one span", {0, 5}, twoWords, 11, {{0, 1}, {1, 2}}},
        {"a piece inside the other span", {6, 11}, twoWords, 11, {{0, 3 + 2.0 / 6}, {1, 5}}},
        {"a piece across the breath", {2, 8}, twoWords, 11, {{0, 1.4}, {0.5, 2}, {1, 4}}},
        {"characters past the last span fill when it ends", {3, 6}, {{0, 3, 0, 3}}, 6, {{0, 3}, {1, 3}}},
        {"falling span times never pull a keyframe back", {0, 4}, {{0, 2, 5, 5}, {2, 4, 1, 2}}, 4,
         {{0, 5}, {1, 5}}},
        {"an empty range", {3, 3}, twoWords, 11, {}},
        {"a reversed range", {8, 2}, twoWords, 11, {}},
        {"no spans", {0, 5}, {}, 11, {}},
    };
    for (const Case& c : cases) {
        expectKeyframes(DesktopLyricsTimeline::fillKeyframes(c.range, c.spans, c.total), c.keyframes, c.name);
    }
}

TEST(DesktopLyricsTimelineTest, FillFractionIsLinearInTimeBetweenKeyframes)
{
    const QList<FillPoint> keyframes{{0, 1}, {0.5, 2}, {1, 4}};
    // Two keyframes at the same time form a step. At exactly that time the lower fraction still
    // applies, and the full one only just after it.
    const QList<FillPoint> step{{0, 1}, {1, 1}};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QList<FillPoint> keyframes;
        double time;
        double fraction;
    };
    // Halfway between 2 s and 4 s the share is halfway between 0.5 and 1, so 3 s gives 0.75. A
    // time that is not a number counts as not yet begun and gives 0, while the infinities fall on
    // the ends.
    const Case cases[] = {
        {"before the first", keyframes, 0.5, 0},
        {"at the first", keyframes, 1, 0},
        {"halfway to the second", keyframes, 1.5, 0.25},
        {"at the second", keyframes, 2, 0.5},
        {"halfway to the last", keyframes, 3, 0.75},
        {"at the last", keyframes, 4, 1},
        {"after the last", keyframes, 9, 1},
        {"a time that is not a number", keyframes, std::nan(""), 0},
        {"the beginning of time", keyframes, -inf, 0},
        {"the end of time", keyframes, inf, 1},
        {"a step, at it", step, 1, 0},
        {"a step, just after it", step, 1.000001, 1},
        {"no keyframes", {}, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DesktopLyricsTimeline::fillFraction(c.time, c.keyframes), c.fraction) << c.name;
    }
}

TEST(DesktopLyricsTimelineTest, RasterWindowReachesOneBeyondTheTopAndTwoBeyondTheBottom)
{
    using Line = DesktopLyricsCurrentLine;
    using Count = DesktopLyricsLineCount;
    struct Case {
        const char* name;
        bool single;
        DesktopLyricsStackShape shape;
        qint64 first;
        qint64 last;
        QList<qint64> ahead;
    };
    const Case cases[] = {
        {"middle, three", false, {Line::middle, Count::three}, 8, 13, {12, 13}},
        {"middle, five", false, {Line::middle, Count::five}, 7, 14, {13, 14}},
        {"top, three", false, {Line::top, Count::three}, 9, 14, {13, 14}},
        {"top, five", false, {Line::top, Count::five}, 9, 16, {15, 16}},
        {"one line at a time", true, {Line::top, Count::five}, 9, 11, {11}},
    };
    for (const Case& c : cases) {
        const DesktopLyricsTimeline::IndexWindow window = DesktopLyricsTimeline::rasterWindow(10, c.single, c.shape);
        EXPECT_EQ(window.first, c.first) << c.name;
        EXPECT_EQ(window.last, c.last) << c.name;
        EXPECT_EQ(DesktopLyricsTimeline::rasterAhead(10, c.single, c.shape), c.ahead) << c.name;
    }
    const DesktopLyricsTimeline::IndexWindow atStart = DesktopLyricsTimeline::rasterWindow(0, false, {});
    EXPECT_EQ(atStart.first, -3);
    EXPECT_EQ(atStart.last, 4);
}

// What every fill must hold, whatever lines it came from: fractions rise
// from 0 to 1, times never fall, and the share filled stays in 0...1 and
// never falls as time goes on.
void expectSoundFill(const QList<FillPoint>& keyframes, QList<double> probes, const std::string& where)
{
    // No keyframes is a valid answer, for instance for an empty range or a line without spans, and
    // leaves nothing to check.
    if (keyframes.isEmpty()) {
        return;
    }
    EXPECT_EQ(keyframes.first().fraction, 0) << where;
    EXPECT_EQ(keyframes.last().fraction, 1) << where;
    // A whole long line has thousands of keyframes: probe around a hundred.
    const qsizetype stride = std::max<qsizetype>(1, keyframes.size() / 100);
    // Times may repeat, since a step is allowed, but two keyframes never share a fraction. The
    // probes collected here sit on keyframes and halfway between them, where a wrong interpolation
    // would show.
    for (qsizetype k = 1; k < keyframes.size(); ++k) {
        ASSERT_GT(keyframes[k].fraction, keyframes[k - 1].fraction) << where << " keyframe " << k;
        ASSERT_GE(keyframes[k].time, keyframes[k - 1].time) << where << " keyframe " << k;
        if (k % stride == 0) {
            probes << keyframes[k].time << (keyframes[k - 1].time + keyframes[k].time) / 2;
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    probes << -inf << inf << keyframes.first().time;
    // Sorting makes the check for falling shares meaningful, as each result is compared with the
    // one for the previous time. NaN must stay out of the list, because std::sort needs a
    // consistent order; it is tried separately at the end.
    std::sort(probes.begin(), probes.end());
    double previous = 0;
    for (double t : probes) {
        const double f = DesktopLyricsTimeline::fillFraction(t, keyframes);
        ASSERT_TRUE(f >= 0 && f <= 1) << where << " at " << t << ": " << f;
        ASSERT_GE(f, previous) << where << " at " << t;
        previous = f;
    }
    EXPECT_EQ(DesktopLyricsTimeline::fillFraction(std::nan(""), keyframes), 0) << where;
}

TEST(DesktopLyricsTimelineTest, BadLinesNeverBreakTheTimes)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Ordinary times are mixed with infinities, NaN, huge magnitudes, negative values and values
    // close to each other, so that sums, differences and comparisons all meet awkward operands.
    const QList<double> times{nan, inf, -inf, -1e300, 1e300, -5, -0.0, 0, 0.5, 3, 9.99, 10, 12, 30, 31.5, 200};
    QString unspaced;
    QString spaced;
    // Ten thousand characters each: one text without a space, which is cut per character, and one
    // with a space at each fifth place, which gives words of four letters.
    for (int i = 0; i < 10000; ++i) {
        unspaced.append(QChar(u'a' + i % 26));
        spaced.append(i % 5 == 4 ? QChar(u' ') : QChar(u'k'));
    }
    // The two long texts must stay at the end of this list, since the song loop leaves them out by
    // picking from size() - 2. The others bring combining marks, joined emoji, direction marks,
    // control characters and half of a surrogate pair.
    const QList<QString> texts{
        QString(),
        QStringLiteral(" "),
        QStringLiteral("hello world"),
        QStringLiteral("abcdefg"),
        QStringLiteral("e\u0301\u0301\u0301 o\u0308"),
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD go"),
        QStringLiteral("\u202Eabc \u05d0\u05d1\u05d2 \u200Fx"),
        QStringLiteral("a\u0000b\u0007c\td\r\ne"),
        QString(QChar(0xD800)) + QStringLiteral("lone"),
        unspaced,
        spaced,
    };
    // A fixed seed repeats the same engine sequence on each run. The standard does not fix how
    // uniform_real_distribution turns it into doubles, so another standard library may produce
    // other songs from the same seed.
    std::mt19937 random(49);
    // Gives an index from 0 to n - 1. The argument must be above zero, because it is the divisor.
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    // Half of the draws come from the awkward list and the rest from -20 to 200 s, so plausible
    // and broken times meet within one line.
    const auto anyTime = [&]() {
        return random() % 2 == 0 ? times[pick(times.size())] : std::uniform_real_distribution<double>(-20, 200)(random);
    };
    // Includes negative and zero ends, and one past even the longest text of 10000 characters.
    const QList<qint64> charEnds{-3, 0, 1, 2, 5, 9, 20000};

    for (int song = 0; song < 150; ++song) {
        QList<LyricLine> lines;
        const qsizetype count = pick(6);
        for (qsizetype i = 0; i < count; ++i) {
            LyricLine l;
            l.timeSeconds = anyTime();
            // The long lines are slow to cut; one song in ten carries one.
            l.text = texts[pick(song % 10 == 0 ? texts.size() : texts.size() - 2)];
            if (random() % 2) {
                l.singingEndSeconds = anyTime();
            }
            if (random() % 2) {
                QList<LyricWord> words;
                // Counting down to 0 inclusive gives one to five words. Their times and ends are
                // drawn independently, so they are neither sorted nor bound to the text.
                for (qsizetype w = pick(5); w >= 0; --w) {
                    words.append({anyTime(), charEnds[pick(charEnds.size())]});
                }
                l.words = words;
            }
            lines.append(l);
        }
        // Starts one below the list and ends one past it, so both out-of-range answers are tested
        // for each song, and an empty song still gets two rounds.
        for (qsizetype index = -1; index <= count; ++index) {
            const std::string where = "song " + std::to_string(song) + " line " + std::to_string(index);
            for (const auto& window : {DesktopLyricsTimeline::interludeWindow(lines, index),
                                       DesktopLyricsTimeline::introWindow(lines)}) {
                if (window) {
                    // An infinite or NaN bound must never get out, whatever the line times were,
                    // and a window that does open is at least 2 s long.
                    ASSERT_TRUE(std::isfinite(window->lower) && std::isfinite(window->upper)) << where;
                    ASSERT_GE(window->upper - window->lower, 2) << where;
                }
            }
            const QList<Span> spans = DesktopLyricsTimeline::spans(lines, index);
            // The index is tested before lines[index] is read. Outside the list the total is 0,
            // and the checks below then expect no spans at all.
            const qsizetype total = index >= 0 && index < count ? Text::graphemeCount(lines[index].text) : 0;
            qsizetype cursor = 0;
            QList<double> probes;
            // The cursor carries the end of the previous span forward: spans come in text order,
            // do not overlap and hold at least one character. Gaps between them are fine, as
            // evenly spread words leave out the spaces. Times are checked within a span only,
            // because a falling word time can make a later span start earlier.
            for (qsizetype s = 0; s < spans.size(); ++s) {
                const Span& span = spans[s];
                ASSERT_TRUE(span.charStart >= cursor && span.charStart < span.charEnd && span.charEnd <= total)
                    << where;
                ASSERT_TRUE(std::isfinite(span.start) && std::isfinite(span.end) && span.start <= span.end) << where;
                cursor = span.charEnd;
                // Takes about a hundred spans of a long line, with start, end and midpoint, to
                // keep the run short.
                if (s % std::max<qsizetype>(1, spans.size() / 100) == 0) {
                    probes << span.start << span.end << (span.start + span.end) / 2;
                }
            }
            QList<CharRange> ranges{{0, total}};
            // With more than 40 pieces the loop below goes from 20 straight to size() - 20, so it
            // takes the first 21 and the last 20. The limit matters: with exactly 40 pieces that
            // jump would land on 20 again and never end.
            const QList<CharRange> pieces = DesktopLyricsTimeline::pieces(total > 0 ? lines[index].text : QString());
            // Every piece of an ordinary line; the first and last of a long one.
            for (qsizetype p = 0; p < pieces.size(); p = p == 20 && pieces.size() > 40 ? pieces.size() - 20 : p + 1) {
                ranges << pieces[p];
            }
            for (const CharRange& range : ranges) {
                // The probes are passed by value, so what the helper adds for one range does not
                // pile up for the next.
                expectSoundFill(DesktopLyricsTimeline::fillKeyframes(range, spans, total), probes, where);
            }
        }
    }

    // Spans as no line gives them: any order, any times, any positions.
    for (int round = 0; round < 300; ++round) {
        QList<Span> spans;
        // One to five spans with positions from -2 to 9. Nothing makes the start come before the
        // end, in characters or in time, and the range and total below are just as loose.
        for (qsizetype s = pick(5); s >= 0; --s) {
            const double start = anyTime();
            spans.append({pick(12) - 2, pick(12) - 2, start, random() % 2 ? start + pick(4) : anyTime()});
        }
        const CharRange range{pick(12) - 2, pick(12) - 2};
        const QList<FillPoint> keyframes = DesktopLyricsTimeline::fillKeyframes(range, spans, pick(12));
        // An empty result is accepted here too; if there are keyframes, they must still run from
        // exactly 0 to exactly 1.
        if (!keyframes.isEmpty()) {
            EXPECT_EQ(keyframes.first().fraction, 0);
            EXPECT_EQ(keyframes.last().fraction, 1);
        }
        for (qsizetype k = 1; k < keyframes.size(); ++k) {
            ASSERT_GT(keyframes[k].fraction, keyframes[k - 1].fraction) << "round " << round;
            // Written as "not less than" on purpose: a comparison with NaN is false, so NaN times
            // pass here, while ASSERT_GE would fail on them. Such times can come in because these
            // spans are not finite like those of a real line.
            ASSERT_FALSE(keyframes[k].time < keyframes[k - 1].time) << "round " << round;
        }
        // Only the bounds are checked, not that the share keeps rising, since the keyframe times
        // may themselves be infinite or NaN. Even then the result has to be a number from 0 to 1.
        for (double t : {nan, -inf, inf, anyTime(), anyTime()}) {
            const double f = DesktopLyricsTimeline::fillFraction(t, keyframes);
            ASSERT_TRUE(f >= 0 && f <= 1) << "round " << round << " at " << t;
        }
    }
}

} // namespace
} // namespace larkspin
