/*
 * Holds the decorations' colours as functions that build a QColor on each call, so no static
 * colour objects depend on initialisation order.
 */
#include "ui/seasonal/SeasonalPalette.h"

#include <algorithm>

namespace larkspin::SeasonalPalette {

namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

} // namespace

QColor champagne() { return rgb(0.957, 0.937, 0.902); }
QColor champagneGlow() { return rgb(1.0, 0.949, 0.839); }
QColor warmWhite() { return rgb(1.0, 0.902, 0.678); }
QColor warmGold() { return rgb(1.0, 0.863, 0.561); }
QColor deepGold() { return rgb(1.0, 0.824, 0.478); }
QColor softRed() { return rgb(1.0, 0.604, 0.494); }
QColor gold() { return rgb(0.953, 0.812, 0.478); }
QColor goldDark() { return rgb(0.659, 0.475, 0.173); }
QColor goldPale() { return rgb(1.0, 0.957, 0.824); }
QColor rayGold() { return rgb(0.965, 0.827, 0.541); }
QColor rayTip() { return rgb(1.0, 0.965, 0.863); }
QColor violet() { return rgb(0.784, 0.627, 1.0); }

// Replaces the opacity and does not multiply it: a colour at 0.5 given 0.5 stays at 0.5. Values
// above 1 are cut to 1, which keeps setAlphaF within its range.
QColor withAlpha(QColor c, double alpha)
{
    // NaN fails the comparison and reads as clear.
    c.setAlphaF(static_cast<float>(alpha > 0 ? std::min(alpha, 1.0) : 0.0));
    return c;
}

} // namespace larkspin::SeasonalPalette
