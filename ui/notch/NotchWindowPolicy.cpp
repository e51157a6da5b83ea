#include "ui/notch/NotchWindowPolicy.h"

#include <QEasingCurve>

#include <algorithm>

namespace larkspin::NotchWindowPolicy {

QRectF easedFrame(const QRectF& from, const QRectF& to, double seconds)
{
    if (!(seconds < kEaseSeconds)) {
        return to;
    }
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1, 1));
        return c;
    }();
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
    const QRectF scaled(inside.topLeft() * ratio, inside.size() * ratio);
    return QRegion(scaled.toAlignedRect());
}

} // namespace larkspin::NotchWindowPolicy
