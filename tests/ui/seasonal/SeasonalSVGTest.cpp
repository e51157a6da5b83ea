/*
 * Checks how SVG path text turns into a QPainterPath and how a single numeric token turns into a
 * double. Each path row is parsed, flattened by elements() and compared as a whole list, so a
 * missing, extra or reordered element fails the row. The expected values describe a lenient
 * reader: a bad or absent number becomes 0 and an unsupported command draws nothing, while the
 * rest of the path is still read.
 */
#include "ui/seasonal/SeasonalSVG.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <vector>

namespace larkspin {
namespace {

// A path's elements as (kind, x, y), kinds: M move, L line, C curve point
// (control points and end of a cubic; a quadratic becomes a cubic too).
struct Element {
    char kind;
    double x;
    double y;
    bool operator==(const Element&) const = default;
};

std::vector<Element> elements(const QPainterPath& path)
{
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Whatever is neither a move nor a line counts as a curve point, so one cubic shows up as
        // three C elements in a row.
        const char kind = e.isMoveTo() ? 'M' : e.isLineTo() ? 'L' : 'C';
        out.push_back({kind, e.x, e.y});
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const Element& e)
{
    return os << e.kind << '(' << e.x << ',' << e.y << ')';
}

TEST(SeasonalSVG, ReadsTheFiguresGrammar)
{
    struct Case {
        const char* name;
        QString data;
        std::vector<Element> expected;
    };
    // "M1e-3" gives (0,-3) because the minus ends the token "1e", which is no number. The
    // quadratic row comes from raising the degree: start (0,0), control (3,3) and end (6,0) give
    // cubic controls (2*3)/3 = 2, 2 and (6+2*3)/3 = 4, 2.
    const std::vector<Case> cases = {
        {"empty", QString(), {}},
        {"only separators", QStringLiteral(" ,, , "), {}},
        {"no leading command reads as M", QStringLiteral("10 20 30 40"), {{'M', 10, 20}, {'L', 30, 40}}},
        {"minus separates", QStringLiteral("M-5-7"), {{'M', -5, -7}}},
        {"negative exponent splits", QStringLiteral("M1e-3"), {{'M', 0, -3}}},
        {"positive exponent", QStringLiteral("M1e3 2E+1"), {{'M', 1000, 20}}},
        {"a token not wholly a number", QStringLiteral("M12a 4"), {{'M', 0, 4}}},
        {"missing number", QStringLiteral("M5"), {{'M', 5, 0}}},
        {"relative commands draw nothing", QStringLiteral("M0 0 l10 10 L20 20"), {{'M', 0, 0}, {'L', 20, 20}}},
        {"tab is no separator", QStringLiteral("M1\t2"), {{'M', 0, 0}}},
        {"line break is no separator", QStringLiteral("M1\n2 3"), {{'M', 0, 3}}},
        {"L stays current", QStringLiteral("M0 0 L1 1 2 2"), {{'M', 0, 0}, {'L', 1, 1}, {'L', 2, 2}}},
        {"quadratic", QStringLiteral("M0 0 Q3 3 6 0"), {{'M', 0, 0}, {'C', 2, 2}, {'C', 4, 2}, {'C', 6, 0}}},
        {"no inf or nan", QStringLiteral("Minf nan"), {{'M', 0, 0}}},
        {"overflow reads as 0", QStringLiteral("M1e999 7"), {{'M', 0, 7}}},
        {"leading plus and bare point", QStringLiteral("M+2 .5"), {{'M', 2, 0.5}}},
        {"a lone point is no number", QStringLiteral("M. 5"), {{'M', 0, 5}}},
        {"a number after a close is skipped", QStringLiteral("M0 0Z5"), {{'M', 0, 0}}},
        {"skipped until the next command", QStringLiteral("M0 0 L1 1 Z 5 6 L2 2"),
         {{'M', 0, 0}, {'L', 1, 1}, {'L', 0, 0}, {'M', 0, 0}, {'L', 2, 2}}},
        {"a letter with a combining mark is no command", QStringLiteral("M1 2 L\u0301 3 4"), {{'M', 1, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(elements(SeasonalSVG::path(c.data)), c.expected) << c.name;
    }
}

TEST(SeasonalSVG, SplitsGluedCommandsIntoMoveCurveCloseMove)
{
    // Closing draws a line back to (30,52) because the curve ended elsewhere, and the M glued to
    // the Z still starts its own subpath.
    const QPainterPath path = SeasonalSVG::path(QStringLiteral("M30 52 C30 40 45 36 62 38ZM80 47"));
    const std::vector<Element> expected = {
        {'M', 30, 52}, {'C', 30, 40}, {'C', 45, 36}, {'C', 62, 38}, {'L', 30, 52}, {'M', 80, 47},
    };
    EXPECT_EQ(elements(path), expected);
}

TEST(SeasonalSVG, NumbersAreTheWholeTokenInTheCLocale)
{
    struct Case {
        const char* token;
        double value;
    };
    // Spaces and commas are not trimmed here, so " 1" and "1,5" are 0.
    const std::vector<Case> cases = {
        {"12", 12}, {"-3.5", -3.5}, {"1e", 0}, {" 1", 0}, {"1 ", 0}, {"1,5", 0}, {"0x10", 0},
        {"infinity", 0}, {"NaN", 0}, {"1.", 1}, {"-.25", -0.25}, {"1e308", 1e308}, {"--1", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeasonalSVG::number(QString::fromLatin1(c.token)), c.value) << '"' << c.token << '"';
    }
}

} // namespace
} // namespace larkspin
