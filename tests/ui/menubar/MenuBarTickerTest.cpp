// The long song line stepped through the status item's label: which words
// each step shows, and when the steps come.
#include "core/Text.h"
#include "core/async/ManualClock.h"
#include "ui/menubar/MenuBarTickerPolicy.h"
#include "ui/menubar/MenuBarTitleTicker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
namespace Ticker = MenuBarTickerPolicy;

// A font of round numbers: a space is 5 points, an emoji 20, any other
// character (with its combining marks) 10.
double tickerMeasure(const QString& s)
{
    // Looks at the first code unit of each grapheme: combining marks add no width, and a high
    // surrogate there marks an emoji.
    double width = 0;
    const auto starts = Text::graphemeStarts(s);
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QChar c = s[starts[i]];
        width += c == u' ' ? 5 : c.isHighSurrogate() ? 20 : 10;
    }
    return width;
}

const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOP"); // 160 points

TEST(MenuBarTickerPolicy, LabelsCutTheLineAtWholeCharacters)
{
    const QString accented = QStringLiteral("e\u0301").repeated(10);
    const QString faces = QStringLiteral("\U0001F600").repeated(6);
    struct Case {
        const char* name;
        QString line;
        std::optional<QString> glyph;
        double budget;
        qsizetype first;
        QString label;
    };
    // first counts places on the tape: 0 to 15 are the letters, 16 to 24 the spaces of the gap.
    // From 14, "OP" takes 20 of the 50 points and six spaces about 29.3; a seventh would not fit.
    // From 20, five spaces take about 24.4 and "AB" 20 more. The glyph with its two spaces comes
    // on top of the budget.
    const Case cases[] = {
        {"a line that fits stays whole", QStringLiteral("Hello"), std::nullopt, 100, 0, QStringLiteral("Hello")},
        {"the start cut to the budget", alphabet, std::nullopt, 50, 0, QStringLiteral("ABCDE")},
        {"one step on", alphabet, std::nullopt, 50, 1, QStringLiteral("BCDEF")},
        {"the line's end and the gap", alphabet, std::nullopt, 50, 14, QStringLiteral("OP") + QString(6, u' ')},
        {"the whole gap: 9 spaces of 44/9 points", alphabet, std::nullopt, 50, 16, QString(9, u' ')},
        {"the line comes round after the gap", alphabet, std::nullopt, 50, 20, QString(5, u' ') + QStringLiteral("AB")},
        {"combining marks stay with their letter", accented, std::nullopt, 35, 2, QStringLiteral("e\u0301").repeated(3)},
        {"an emoji is never split", faces, std::nullopt, 50, 1, QStringLiteral("\U0001F600").repeated(2)},
        {"the glyph follows the window", alphabet, QStringLiteral("\u23F8"), 50, 0, QStringLiteral("ABCDE  \u23F8")},
        {"and follows a line that fits", QStringLiteral("Hi"), QStringLiteral("\u23F8"), 50, 0,
         QStringLiteral("Hi  \u23F8")},
        {"an empty line", QString(), std::nullopt, 50, 0, QString()},
    };
    for (const Case& c : cases) {
        const auto tape = Ticker::tape(c.line, c.glyph, c.budget, tickerMeasure);
        EXPECT_EQ(Ticker::label(tape, c.first), c.label) << c.name;
    }
}

TEST(MenuBarTickerPolicy, ALineThatFitsNeverSteps)
{
    // "ABCDE" measures exactly 50, so a line as wide as the budget still counts as fitting. A wait
    // of 0 goes with a tape that does not tick.
    for (const QString& line : {QStringLiteral("Hello"), QString(), QStringLiteral("ABCDE")}) {
        const auto tape = Ticker::tape(line, std::nullopt, 50, tickerMeasure);
        EXPECT_FALSE(tape.ticks) << line.toStdString();
        EXPECT_EQ(Ticker::step(tape, 0, true).wait, 0ms) << line.toStdString();
    }
}

TEST(MenuBarTickerPolicy, ARoundStepsAtThirtyPointsASecondAndHoldsAtTheStart)
{
    const struct {
        const char* name;
        QString line;
    } lines[] = {
        {"letters", alphabet},
        {"accents", QStringLiteral("e\u0301").repeated(20)},
        {"emoji and letters", QStringLiteral("a\U0001F600").repeated(8)},
    };
    for (const auto& l : lines) {
        const auto tape = Ticker::tape(l.line, QStringLiteral("\u25B6\uFE0E"), 50, tickerMeasure);
        ASSERT_TRUE(tape.ticks) << l.name;
        qsizetype first = 0;
        Ticker::Duration travelled{0};
        int steps = 0;
        do {
            // The last argument is true for the first step of a fresh line, which waits startDelay
            // at the start of the tape; later rounds hold there for endHold.
            const auto step = Ticker::step(tape, first, steps == 0);
            // At most five label updates a second, and always forwards.
            EXPECT_GE(step.wait, Ticker::minimumStepWait) << l.name << " at " << first;
            // Going back to 0 means the round is complete, and it is what ends this loop; the
            // limit of 1000 steps stops it should that never happen.
            EXPECT_TRUE(step.next > first || step.next == 0) << l.name;
            const auto label = Ticker::label(tape, first);
            EXPECT_LE(tickerMeasure(label.chopped(tape.glyphTail.size())), 50) << l.name << ": " << label.toStdString();
            // Takes the hold at the start out of the sum, so that just the time spent moving is
            // left.
            travelled += step.wait - (first == 0 ? Ticker::startDelay : 0ms);
            first = step.next;
            ++steps;
        } while (first != 0 && steps < 1000);
        EXPECT_EQ(first, 0) << l.name;
        // One round is the line and the gap at 30 points a second, each
        // step rounded up to the millisecond.
        const double round = (tape.lineWidth + Ticker::gap) / Ticker::speed * 1000;
        EXPECT_NEAR(double(travelled.count()), round, steps) << l.name;
        EXPECT_EQ(Ticker::step(tape, 0, false).wait - Ticker::step(tape, 0, true).wait,
                  Ticker::endHold - Ticker::startDelay)
            << l.name;
    }
}

TEST(MenuBarTickerPolicy, TheGuideIsAsWideAsTheBudgetAndTheGlyph)
{
    const auto tape = Ticker::tape(alphabet, QStringLiteral("\u23F8"), 55, tickerMeasure);
    const QString guide = Ticker::guide(tape, tickerMeasure);
    EXPECT_TRUE(guide.endsWith(QStringLiteral("  \u23F8")));
    // The three characters cut off are the two spaces and the glyph. What is left must cover the
    // budget of 55, but by less than one more letter of 10 points.
    EXPECT_GE(tickerMeasure(guide.chopped(3)), 55);
    EXPECT_LT(tickerMeasure(guide.chopped(3)), 55 + 10);
}

TEST(MenuBarTickerPolicy, MeasuresThatAnswerNothingStillStepAtFiveASecondAtMost)
{
    const auto zero = [](const QString&) { return 0.0; };
    const auto nan = [](const QString&) { return std::nan(""); };
    // Without usable widths nothing can be cut to fit, so the line is shown whole and stands
    // still.
    for (const auto& measure : {Ticker::Measure(zero), Ticker::Measure(nan)}) {
        const auto tape = Ticker::tape(alphabet, std::nullopt, 50, measure);
        EXPECT_FALSE(tape.ticks);
        EXPECT_EQ(Ticker::label(tape, 0), alphabet);
    }
    // A negative budget leaves no room for any character, yet a step must still wait its minimum,
    // or a timer following it would spin.
    const auto tape = Ticker::tape(alphabet, std::nullopt, -5, tickerMeasure);
    EXPECT_EQ(Ticker::label(tape, 0), QString());
    EXPECT_GE(Ticker::step(tape, 3, false).wait, Ticker::minimumStepWait);
}

// Records each label the ticker announces together with the manual clock's time, so that a test
// can check the pace afterwards. The clock is declared before the ticker that is built on it.
class TitleTicker : public ::testing::Test {
protected:
    TitleTicker()
    {
        QObject::connect(&ticker, &MenuBarTitleTicker::labelChanged, [this](const QString& label, const QString&) {
            labels.append(label);
            times.append(clock.now());
        });
    }

    ManualClock clock;
    MenuBarTitleTicker ticker{clock};
    QStringList labels;
    QList<Clock::TimePoint> times;
};

TEST_F(TitleTicker, WaitsTheStartDelayThenStepsAtMostFiveTimesASecond)
{
    ticker.show(alphabet, std::nullopt, 50, tickerMeasure, true);
    EXPECT_EQ(ticker.label(), QStringLiteral("ABCDE"));
    clock.advance(Ticker::startDelay);
    EXPECT_EQ(ticker.label(), QStringLiteral("ABCDE"));
    // The first letter is 10 points wide; at 30 points a second that takes 333.3 ms, rounded up to
    // 334, counted from the end of the start delay.
    clock.advance(334ms);
    EXPECT_EQ(ticker.label(), QStringLiteral("BCDEF"));
    clock.advance(20s);
    for (qsizetype i = 2; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], Ticker::minimumStepWait) << labels[i].toStdString();
    }
    // Every round shows the line's start again and holds it.
    EXPECT_GE(labels.count(QStringLiteral("ABCDE")), 3);
    // Leaves out the first label, which waits startDelay and not endHold, and a last label that
    // has no successor to measure against.
    for (qsizetype i = 1; i + 1 < labels.size(); ++i) {
        if (labels[i] == QStringLiteral("ABCDE")) {
            EXPECT_GE(times[i + 1] - times[i], Ticker::endHold) << "at update " << i;
        }
    }
}

TEST_F(TitleTicker, StandsStillOnTheStartWithoutATimerUnlessAnimated)
{
    // Not animated: the label is set at once, but no timer is left waiting on the clock.
    ticker.show(alphabet, QStringLiteral("\u25B6\uFE0E"), 50, tickerMeasure, false);
    EXPECT_EQ(ticker.label(), QStringLiteral("ABCDE  \u25B6\uFE0E"));
    EXPECT_FALSE(ticker.isRunning());
    EXPECT_EQ(clock.pendingTimers(), 0u);

    ticker.setAnimated(true);
    clock.advance(3s);
    EXPECT_NE(ticker.label(), QStringLiteral("ABCDE  \u25B6\uFE0E"));
    // The same line again keeps its place.
    const QString midway = ticker.label();
    // Showing the same line again must not restart it, or repeated updates would keep throwing the
    // text back to its start.
    ticker.show(alphabet, QStringLiteral("\u25B6\uFE0E"), 50, tickerMeasure, true);
    EXPECT_EQ(ticker.label(), midway);

    // Switching the animation off goes back to the line's start and drops the timer, rather than
    // freezing the label halfway.
    ticker.setAnimated(false);
    EXPECT_EQ(ticker.label(), QStringLiteral("ABCDE  \u25B6\uFE0E"));
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // A line that fits never needs a timer.
    ticker.show(QStringLiteral("Hi"), std::nullopt, 50, tickerMeasure, true);
    EXPECT_EQ(ticker.label(), QStringLiteral("Hi"));
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Clearing while a step is pending must cancel that step as well as empty the label.
    ticker.show(alphabet, std::nullopt, 50, tickerMeasure, true);
    ticker.clear();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_TRUE(ticker.label().isEmpty());
}

TEST_F(TitleTicker, ANewLineStartsOverWithItsOwnDelay)
{
    ticker.show(alphabet, std::nullopt, 50, tickerMeasure, true);
    clock.advance(3s);
    ticker.show(QStringLiteral("ZYXWVUTSRQ"), std::nullopt, 50, tickerMeasure, true);
    EXPECT_EQ(ticker.label(), QStringLiteral("ZYXWV"));
    // One millisecond short of the first step, which needs the delay and 334 ms. A timer left over
    // from the old line could move the label sooner.
    clock.advance(Ticker::startDelay + 333ms);
    EXPECT_EQ(ticker.label(), QStringLiteral("ZYXWV"));
    clock.advance(1ms);
    EXPECT_EQ(ticker.label(), QStringLiteral("YXWVU"));
}

TEST(MenuBarTickerPolicy, AHugeLineStaysQuick)
{
    const QString huge = QStringLiteral("x\u202Ey\u0007").repeated(25'000);
    const auto tape = Ticker::tape(huge, std::nullopt, 180, tickerMeasure);
    EXPECT_TRUE(tape.ticks);
    // The line has 100,000 code units, so this reads a label close to its end, where a search from
    // the start would be longest.
    EXPECT_LE(tickerMeasure(Ticker::label(tape, 99'990)), 180);
}

} // namespace
} // namespace larkspin
