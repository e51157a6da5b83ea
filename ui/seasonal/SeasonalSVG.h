#pragma once

#include <QPainterPath>
#include <QString>

namespace larkspin::SeasonalSVG {

// The hand-drawn figures' outlines, written as a small subset of SVG path
// data: absolute M, L, C, Q and Z/z with numbers split by spaces, commas or a
// minus sign. Relative commands are recognised but draw nothing; there are no
// arcs or H/V lines. It never fails: a token that is not wholly a number, or
// one past the end, reads as 0, a number too large for a double reads as 0
// too (so the path stays finite), and a stray token after a close is skipped.
// Parse a figure once and keep the path; this is not for per-frame use.
QPainterPath path(const QString& data);

// One token read as a number: optional sign, digits with an optional point
// and exponent, in the C locale, the whole token or 0. No white space, "inf"
// or "nan".
double number(const QString& token);

} // namespace larkspin::SeasonalSVG
