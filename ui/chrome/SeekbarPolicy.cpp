/*
 * Turns a playback fraction and pointer state into the seek bar's sizes and positions. The
 * geometry functions share effectiveWidth, so a zero or non-finite width still divides and
 * multiplies as 1. They take the fraction as given, while the accessibility functions pass theirs
 * through drawnProgress first.
 */
#include "ui/chrome/SeekbarPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SeekbarPolicy {

double drawnProgress(double progress)
{
    // A position that is not a number (an unknown duration) draws as the start.
    if (!std::isfinite(progress))
        return 0.0;
    return progress <= 0 ? 0.0 : std::min(1.0, progress);
}

bool isActive(bool enabled, bool hovering, bool scrubbing)
{
    return enabled && (hovering || scrubbing);
}

double trackThickness(bool active)
{
    return active ? 4.0 : 2.0;
}

double knobDiameter(bool enabled, bool hovering, bool scrubbing)
{
    if (scrubbing)
        return 11.0;
    return enabled && hovering ? 9.0 : 0.0;
}

double effectiveWidth(double width)
{
    return std::isfinite(width) ? std::max(1.0, width) : 1.0;
}

double knobX(double width, double p, double knob)
{
    // With width 200, fraction 0.5 and a 9-wide knob this gives 95.5; near the start it stops at
    // 0.
    return std::max(0.0, effectiveWidth(width) * p - knob / 2);
}

double fillWidth(double width, double p, double track)
{
    return std::max(effectiveWidth(width) * p, track);
}

double sparkX(double width, double p)
{
    return std::max(0.0, effectiveWidth(width) * p - 2);
}

double fractionAt(double x, double width)
{
    // std::clamp would pass a NaN through, so it is caught first; infinite positions clamp to an
    // end.
    if (std::isnan(x))
        return 0.0;
    return std::clamp(x / effectiveWidth(width), 0.0, 1.0);
}

std::optional<Edge> edgeFor(double fraction)
{
    if (fraction <= 0)
        return Edge::start;
    if (fraction >= 1)
        return Edge::end;
    return std::nullopt;
}

EdgeNote noteEdge(std::optional<Edge> current, double fraction)
{
    const auto edge = edgeFor(fraction);
    // The caller must hand the returned edge back as current next time, or resting at an end would
    // count as arriving again.
    return { edge, edge.has_value() && edge != current };
}

QString accessibilityValue(double p)
{
    const long long n = std::llround(drawnProgress(p) * 100);
    return QStringLiteral("%1 per cent").arg(n);
}

std::optional<double> increment(double p, bool enabled)
{
    if (!enabled)
        return std::nullopt;
    return std::min(1.0, drawnProgress(p) + 0.05);
}

std::optional<double> decrement(double p, bool enabled)
{
    if (!enabled)
        return std::nullopt;
    return std::max(0.0, drawnProgress(p) - 0.05);
}

} // namespace larkspin::SeekbarPolicy
