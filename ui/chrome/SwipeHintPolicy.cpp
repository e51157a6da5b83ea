/*
 * Computes how the swipe hint looks from the gesture's charge and flick state. The charge becomes
 * an intensity from 0 to 1, which opacity() and scale() then take.
 */
#include "ui/chrome/SwipeHintPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SwipeHintPolicy {

Form form(bool compact)
{
    return compact ? Form{11, 2, 8, 14} : Form{15, 4, 14, 24};
}

double intensity(double charge, bool flicking)
{
    if (flicking)
        return 1;
    if (!std::isfinite(charge))
        return 0;
    // A charge of -0.4 gives 0.4 and one of -3 gives 1; the sign is left to direction().
    return std::min(std::abs(charge), 1.0);
}

int direction(double charge, bool flicking, int flickDirection)
{
    if (flicking)
        return flickDirection < 0 ? -1 : 1;
    return charge < 0 ? -1 : 1;
}

QString glyph(int direction)
{
    return direction > 0 ? QStringLiteral("forward.fill") : QStringLiteral("backward.fill");
}

double opacity(double intensity, double flickOpacity)
{
    return intensity * 0.92 * flickOpacity;
}

double scale(double intensity, bool reduceMotion)
{
    return reduceMotion ? 1 : 0.55 + 0.45 * intensity;
}

double flickOffset(bool compact, int commitDirection)
{
    return (commitDirection < 0 ? -1 : 1) * form(compact).flickTravel;
}

} // namespace larkspin::SwipeHintPolicy
