#include "desktoplyrics/DesktopLyricsTimeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace larkspin {
namespace {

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

} // namespace
} // namespace larkspin
