/*
 * Geometry for the notch window: the frame at a moment of an animated move, and two regions in
 * device pixels, one for the pointer and one for the visible pill. The functions keep no state
 * between calls apart from the easing curve, which is built once. Both region functions take a
 * device pixel ratio that is not positive as 1.
 */
#include "ui/notch/NotchWindowPolicy.h"

#include <QEasingCurve>
#include <QPainterPath>
#include <QPolygon>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace larkspin::NotchWindowPolicy {

QRectF easedFrame(const QRectF& from, const QRectF& to, double seconds)
{
    // Written as a negation so that a NaN time also lands on the target instead of entering the
    // curve.
    if (!(seconds < kEaseSeconds)) {
        return to;
    }
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
        return c;
    }();
    // A negative time counts as 0, so the frame waits at `from`.
    const double t = curve.valueForProgress(std::max(0.0, seconds) / kEaseSeconds);
    const auto along = [t](double a, double b) { return a + (b - a) * t; };
    return {along(from.x(), to.x()), along(from.y(), to.y()), along(from.width(), to.width()),
            along(from.height(), to.height())};
}

QRegion inputShape(const QRectF& region, const QSizeF& windowSize, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const QRectF inside = region.intersected(QRectF(QPointF(0, 0), windowSize));
    if (inside.isEmpty()) {
        return {};
    }
    // Scaling comes before rounding outwards: at ratio 1.5, a span from 10 to 21 becomes 15 to
    // 31.5 and then 15 to 32.
    const QRectF scaled(inside.topLeft() * ratio, inside.size() * ratio);
    return QRegion(scaled.toAlignedRect());
}

QRegion pillShape(const QRectF& pill, double topRadius, double bottomRadius, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    if (!pill.isValid() || !std::isfinite(pill.width()) || !std::isfinite(pill.height()) ||
        !std::isfinite(pill.x()) || !std::isfinite(pill.y())) {
        return {};
    }
    // No radius may pass half the shorter side, or opposite corners would overlap: a pill of 200
    // by 30 allows at most 15.
    const double most = std::min(pill.width(), pill.height()) / 2;
    const auto radius = [most](double r) { return std::isfinite(r) ? std::clamp(r, 0.0, most) : 0.0; };
    const double top = radius(topRadius);
    const double bottom = radius(bottomRadius);
    QPainterPath path;
    path.moveTo(pill.left() + top, pill.top());
    path.lineTo(pill.right() - top, pill.top());
    path.arcTo(pill.right() - 2 * top, pill.top(), 2 * top, 2 * top, 90, -90);
    path.lineTo(pill.right(), pill.bottom() - bottom);
    path.arcTo(pill.right() - 2 * bottom, pill.bottom() - 2 * bottom, 2 * bottom, 2 * bottom, 0, -90);
    path.lineTo(pill.left() + bottom, pill.bottom());
    path.arcTo(pill.left(), pill.bottom() - 2 * bottom, 2 * bottom, 2 * bottom, 270, -90);
    path.lineTo(pill.left(), pill.top() + top);
    path.arcTo(pill.left(), pill.top(), 2 * top, 2 * top, 180, -90);
    path.closeSubpath();
    // The scale is applied while the curves are flattened, so the corners get their points at
    // device resolution before rounding to whole pixels.
    return QRegion(path.toFillPolygon(QTransform::fromScale(ratio, ratio)).toPolygon(), Qt::WindingFill);
}

} // namespace larkspin::NotchWindowPolicy
