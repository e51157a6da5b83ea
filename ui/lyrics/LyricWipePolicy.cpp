/*
 * Converts a sung share into a soft edge, first as shares of the width, then as whole pixel
 * columns, then as a brightness for each column.
 */
#include "ui/lyrics/LyricWipePolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::LyricWipePolicy {

Stops wipeStops(double progress, double feather)
{
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // Half the feather lies on each side of the progress: 0.5 with a feather of 0.1 gives 0.45 and
    // 0.55, while 0.02 gives 0 and 0.07, cut off at the leading edge.
    const double h = std::isnan(feather) ? 0.0 : feather * 0.5;
    const double start = std::clamp(p - h, 0.0, 1.0);
    const double end = std::min(std::max(start, p + h), 1.0);
    return {start, end};
}

Edge edgeColumns(const Stops& stops, double width)
{
    // The upper bound keeps the rounded columns well within int. Stops of 0.45 and 0.55 on 200
    // pixels give columns 90 and 110.
    const double w = std::isnan(width) ? 0.0 : std::clamp(width, 0.0, 1e6);
    const int opaqueEnd = int(std::lround(std::clamp(stops.start, 0.0, 1.0) * w));
    const int clearFrom = int(std::lround(std::clamp(stops.end, 0.0, 1.0) * w));
    return {opaqueEnd, std::max(opaqueEnd, clearFrom)};
}

double edgeShare(const Edge& edge, int column)
{
    if (column < edge.opaqueEnd) {
        return 1;
    }
    if (column >= edge.clearFrom) {
        return 0;
    }
    // The two returns above leave only columns inside the edge, so the divisor is at least 1. For
    // columns 90 to 110, column 90 gets 19.5 / 20 = 0.975 and column 109 gets 0.025.
    return (edge.clearFrom - column - 0.5) / (edge.clearFrom - edge.opaqueEnd);
}

} // namespace larkspin::LyricWipePolicy
