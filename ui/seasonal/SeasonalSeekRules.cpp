/*
 * Works out the seek bar rider's position from plain numbers, without state.
 */
#include "ui/seasonal/SeasonalSeekRules.h"

#include "ui/seasonal/SeekReindeer.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

double SeasonalSeekRules::riderX(double width, double progress, double riderHeight)
{
    const double x = width * progress - 0.72 * SeekReindeer::widthPerHeight * riderHeight;
    // NaN or infinite input puts the rider at the start.
    return std::isfinite(x) ? std::max(-3.0, x) : -3.0;
}

double SeasonalSeekRules::riderTop(double thickness, double riderHeight)
{
    // Centred on the track, then moved by 0.5 − thickness / 2 − height / 2.
    return -riderHeight / 2 + (0.5 - thickness / 2 - riderHeight / 2);
}

bool SeasonalSeekRules::showsTrail(double riderX, double riderHeight)
{
    return riderX > riderHeight;
}

} // namespace larkspin
