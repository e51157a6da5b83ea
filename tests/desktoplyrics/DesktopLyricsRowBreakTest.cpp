/*
 * Checks how a lyric line that is too wide is split into two rows. Spaced text goes through
 * rowBreak, which takes word widths and the gaps between them; unspaced text goes through
 * clusterBreak, which takes running advances. Both give no value when the line stays whole.
 * Otherwise rowBreak answers with the zero-based index of the last word on top, and clusterBreak
 * with the index of the advance where the cut falls.
 */
#include "desktoplyrics/DesktopLyricsCinema.h"

#include <gtest/gtest.h>

#include <limits>

namespace larkspin {
namespace {

using DesktopLyricsCinema::clusterBreak;
using DesktopLyricsCinema::rowBreak;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DesktopLyricsRowBreak, WordsSplitWhereTheRowsBalance)
{
    struct Case {
        const char* what;
        QList<double> words;
        QList<double> gaps;
        double maxWidth;
        std::optional<int> answer;
    };
    // Four words of 10 with gaps of 2 make 46, so a maximum of 46 keeps them together and 45.9
    // splits them into 22 and 22. Five words of 10 without gaps give 20 to 30 or 30 to 20, and the
    // tie goes to index 1.
    const Case cases[] = {
        {"three words never wrap", {100, 100, 100}, {5, 5}, 50, std::nullopt},
        {"a line that fits exactly stays", {10, 10, 10, 10}, {2, 2, 2}, 46, std::nullopt},
        {"a hair wider splits", {10, 10, 10, 10}, {2, 2, 2}, 45.9, 1},
        {"a gap missing", {10, 10, 10, 10}, {2, 2}, 1, std::nullopt},
        {"gaps past the last word count for nothing", {10, 10, 10, 10}, {1, 1, 1, 1000}, 50, std::nullopt},
        {"six even words: three and three", {10, 10, 10, 10, 10, 10}, {1, 1, 1, 1, 1}, 10, 2},
        {"equal differences: the smaller index", {10, 10, 10, 10, 10}, {0, 0, 0, 0}, 10, 1},
        {"a wide first word still leaves two words on top", {100, 1, 1, 1, 1}, {1, 1, 1, 1}, 10, 1},
        {"a wide last word still leaves two words below", {1, 1, 1, 1, 100}, {1, 1, 1, 1}, 10, 2},
        // Split after word 2, the wide gap lies between the rows: 30 to 20.
        // Counted in the top row it would tie with the split after word 1.
        {"the gap at the split belongs to neither row", {10, 10, 10, 10, 10}, {0, 0, 10, 0}, 10, 2},
        {"a width that is no number", {10, kNaN, 10, 10}, {1, 1, 1}, 10, std::nullopt},
        {"a maximum that is no number", {10, 10, 10, 10}, {1, 1, 1}, kNaN, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowBreak(c.words, c.gaps, c.maxWidth), c.answer) << c.what;
}

TEST(DesktopLyricsRowBreak, UnspacedTextSplitsNearestTheMiddle)
{
    struct Case {
        const char* what;
        // Running totals that begin at 0: n characters need n + 1 entries, and the last entry is
        // the full width.
        QList<double> advances;
        double maxWidth;
        std::optional<int> answer;
    };
    // With {0, 10, 30, 40} the middle is 20; 10 and 30 are equally far from it, so index 1 wins.
    const Case cases[] = {
        {"two advances: nothing to split", {0, 100}, 10, std::nullopt},
        {"fits exactly", {0, 10, 20, 30}, 30, std::nullopt},
        {"even characters", {0, 10, 20, 30, 40}, 30, 2},
        {"equal distances: the smaller index", {0, 10, 30, 40}, 30, 1},
        {"never before the first character", {0, 90, 95, 100}, 50, 1},
        {"never after the last character", {0, 1, 2, 100}, 50, 2},
        {"only one place to split", {0, 60, 100}, 50, 1},
        {"a total that is no number", {0, 10, kNaN}, 5, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clusterBreak(c.advances, c.maxWidth), c.answer) << c.what;
}

} // namespace
} // namespace larkspin
