/*
 * Holds the arithmetic of the bars' levels, heights and timing, free of state and clocks.
 */
#include "ui/panel/LevelBarsPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::LevelBarsPolicy {

double level(double unit)
{
    // The 10001 equal slots make 1.0 reachable, and the minimum catches a unit of exactly 1; 0.5
    // falls in slot 5000 and gives 0.6.
    return 0.2 + std::min(10000.0, std::floor(std::clamp(unit, 0.0, 1.0) * 10001)) / 10000 * 0.8;
}

QList<int> eased(const QList<int>& from, const QList<qreal>& levels, double maxHeight, double t)
{
    const double k = std::clamp(t, 0.0, 1.0);
    const double ease = k * k * (3 - 2 * k);
    QList<int> heights;
    heights.reserve(levels.size());
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const double start = i < from.size() ? from[i] : 0;
        heights.append(int(std::lround(start + (maxHeight * levels[i] - start) * ease)));
    }
    return heights;
}

int dueEaseSteps(double elapsedMs)
{
    if (!(elapsedMs > 0))
        return 0;
    return int(std::min<double>(kEaseSteps, std::floor(elapsedMs * kEaseSteps / kEaseMs)));
}

double nextTick(double due, double now)
{
    // A tick due at 1000 and taken at 1100 is followed by 1280; taken at 1300, by 1580.
    const double next = due + kTickMs;
    return next <= now ? now + kTickMs : next;
}

} // namespace larkspin::LevelBarsPolicy
