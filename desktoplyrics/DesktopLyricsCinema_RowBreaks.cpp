/*
 * Chooses where a line too wide for its stage splits into two rows of nearly equal width. rowBreak
 * splits between words, clusterBreak by running advances; both try each allowed position and give
 * nothing when the line fits or is too short.
 */
#include "desktoplyrics/DesktopLyricsCinema.h"

#include <cmath>
#include <numeric>

namespace larkspin::DesktopLyricsCinema {

namespace {

double sum(const QList<double>& values, qsizetype from, qsizetype to)
{
    return std::accumulate(values.begin() + from, values.begin() + to, 0.0);
}

} // namespace

std::optional<int> rowBreak(const QList<double>& wordWidths, const QList<double>& gapWidths, double maxWidth)
{
    const qsizetype n = wordWidths.size();
    if (n < 4 || gapWidths.size() < n - 1)
        return std::nullopt;
    // Written as "not greater" so that a width that is not a number never
    // asks for a split.
    if (!(sum(wordWidths, 0, n) + sum(gapWidths, 0, n - 1) > maxWidth))
        return std::nullopt;
    std::optional<int> best;
    double bestDifference = 0;
    // The result is the last word of the first row. These bounds leave at least two words on each
    // row.
    for (qsizetype j = 1; j <= n - 3; ++j) {
        const double left = sum(wordWidths, 0, j + 1) + sum(gapWidths, 0, j);
        const double right = sum(wordWidths, j + 1, n) + sum(gapWidths, j + 1, n - 1);
        const double difference = std::abs(left - right);
        // Ties keep the earlier break. Five words of 30 with gaps of 10 give rows of 70 and 110,
        // or 110 and 70; the first wins.
        if (!best || difference < bestDifference) {
            best = int(j);
            bestDifference = difference;
        }
    }
    return best;
}

std::optional<int> clusterBreak(const QList<double>& advances, double maxWidth)
{
    const qsizetype count = advances.size();
    if (count < 3 || !(advances.last() > maxWidth))
        return std::nullopt;
    // Advances are cumulative, so the last is the full width. For 40, 90, 150, 200 half is 100 and
    // index 1 is nearest.
    const double half = advances.last() * 0.5;
    std::optional<int> best;
    double bestDistance = 0;
    for (qsizetype k = 1; k <= count - 2; ++k) {
        const double distance = std::abs(advances[k] - half);
        if (!best || distance < bestDistance) {
            best = int(k);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace larkspin::DesktopLyricsCinema
