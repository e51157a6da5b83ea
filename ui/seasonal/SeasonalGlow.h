#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;
class QPainterPath;

namespace larkspin::SeasonalGlow {

// The soft disc every decoration uses for halos and glows: colour at alpha
// in the middle, 0.45 × alpha at 0.4 of the radius, clear at the rim. It is
// drawn from one sprite per colour, made once, instead of a gradient per
// disc, which keeps a frame of dozens of glows well under a millisecond.
// Nothing is drawn unless radius and alpha are positive.
void disc(QPainter& painter, QPointF centre, double radius, const QColor& color, double alpha);

// A small solid disc or ellipse filling `rect` (a bulb's glass, a ray's tip,
// a light's core), from one antialiased sprite per colour: a path fill per
// dot costs several times as much. Nothing is drawn unless rect has a
// positive size and alpha is positive.
void dot(QPainter& painter, const QRectF& rect, const QColor& color, double alpha = 1.0);

// A soft light of the given radius around a filled shape (the painter has no
// shadow filter): the outline stroked in widening, fading bands under the
// shape, which is drawn on top by the caller.
void around(QPainter& painter, const QPainterPath& shape, const QColor& color, double alpha, double radius);

} // namespace larkspin::SeasonalGlow
