#pragma once

#include <QString>

#include <optional>

// The numbers of the thin seek bar: the drawn fraction, the track and knob
// sizes, where the fill and knob end, the fraction under the pointer, the
// arrival at either end during a scrub, and what accessibility reads and
// does. Pure; any thread.
namespace larkspin::SeekbarPolicy {

enum class Edge { start, end };

// The drawn fraction: 0 at or below 0 and for anything not a number, at most 1.
double drawnProgress(double progress);

// Thickness of the bar: 4 while active (enabled and hovered or scrubbing), else 2.
bool isActive(bool enabled, bool hovering, bool scrubbing);
double trackThickness(bool active);

// Knob diameter: 11 while scrubbing, 9 when enabled and hovered, else 0.
double knobDiameter(bool enabled, bool hovering, bool scrubbing);

// The bar's width for drag maths: never below 1.
double effectiveWidth(double width);

// Centred on the play head but never past the leading edge.
double knobX(double width, double p, double knob);

// Never narrower than it is thick: at 0 the fill is a dot at the start.
double fillWidth(double width, double p, double track);

// The ember spark sits just behind the play head.
double sparkX(double width, double p);

// The fraction under a pointer at x, within 0 … 1.
double fractionAt(double x, double width);

std::optional<Edge> edgeFor(double fraction);

// Noting the edge of a scrub fraction: the edge to keep, and whether the
// scrub has just arrived at an end (the moment for the alignment haptic).
struct EdgeNote {
    std::optional<Edge> edge;
    bool arrived = false;
};
EdgeNote noteEdge(std::optional<Edge> current, double fraction);

// "N per cent", N the nearest whole per cent, halves away from zero.
QString accessibilityValue(double p);

// An accessibility adjustment: the fraction to report (always as ended), or
// nothing when the bar is disabled. Steps of 5 %.
std::optional<double> increment(double p, bool enabled);
std::optional<double> decrement(double p, bool enabled);

} // namespace larkspin::SeekbarPolicy
