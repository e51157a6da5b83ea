#include "ui/lyrics/LyricWipePolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::LyricWipePolicy {

Stops wipeStops(double progress, double feather)
{
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    const double h = std::isnan(feather) ? 0.0 : feather * 0.5;
    const double start = std::clamp(p - h, 0.0, 1.0);
    const double end = std::min(std::max(start, p + h), 1.0);
    return {start, end};
}

} // namespace larkspin::LyricWipePolicy
