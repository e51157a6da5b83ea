/*
 * Decides how a stage window is layered, moved and cut, from its arguments alone. The layering
 * comes from what the window manager advertises, and the level name, the log line and the rule for
 * staying mapped all follow from that one choice. For movement, move() picks between staying,
 * gliding and jumping, and glideFrame() gives the position along a glide at a given time.
 */
#include "ui/desktoplyrics/DesktopStageWindowPolicy.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace larkspin::DesktopStageWindowPolicy {

namespace {

const QByteArray kState = QByteArrayLiteral("_NET_WM_STATE");
const QByteArray kStateBelow = QByteArrayLiteral("_NET_WM_STATE_BELOW");

} // namespace

QList<QByteArray> layeringHints()
{
    return {kState, kStateBelow};
}

Layering layering(const X11WindowManagerHints::Advertised& windowManager)
{
    // Both names are required, and a list without a running window manager counts for nothing.
    const bool keepsBelow = windowManager.running && windowManager.supported.contains(kState)
                            && windowManager.supported.contains(kStateBelow);
    return keepsBelow ? Layering::belowWindows : Layering::aboveWithCutOuts;
}

QString levelName(Layering layering)
{
    return layering == Layering::belowWindows ? QStringLiteral("below-windows") : QStringLiteral("above-all");
}

QString layeringLine(Layering layering, const X11WindowManagerHints::Advertised& windowManager)
{
    const QString name = !windowManager.running        ? QStringLiteral("none")
                         : windowManager.name.isEmpty() ? QStringLiteral("unnamed")
                                                        : windowManager.name;
    if (layering == Layering::belowWindows) {
        return QStringLiteral("desktop: stages below the other windows wm=%1").arg(name);
    }
    return QStringLiteral("desktop: stages above every window, cut around the listed ones "
                          "(the window manager keeps none below) wm=%1")
        .arg(name);
}

Move move(const FrameRect& current, const FrameRect& target, bool glide)
{
    if (current == target) {
        return Move::none;
    }
    // A change of size always jumps, even when a glide was asked for.
    const bool sameSize = current.width == target.width && current.height == target.height;
    return glide && sameSize ? Move::glide : Move::jump;
}

FrameRect glideFrame(const FrameRect& from, const FrameRect& to, double seconds)
{
    // Returns the target itself, not a computed value, so a caller can test for the end by
    // equality. A time that is not a number ends the glide too.
    if (!(seconds < glideSeconds)) {
        return to;
    }
    // Built on the first glide and reused for each later step.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.25, 1.0), QPointF(1, 1));
        return c;
    }();
    // A negative time counts as the start.
    const double t = curve.valueForProgress(std::max(0.0, seconds) / glideSeconds);
    const auto along = [t](double a, double b) { return a + (b - a) * t; };
    return {along(from.x, to.x), along(from.y, to.y), along(from.width, to.width), along(from.height, to.height)};
}

QRegion shape(const QRect& geometry, const QList<QRect>& covered)
{
    QRegion kept(QRect(QPoint(0, 0), geometry.size()));
    for (const QRect& rect : covered) {
        // A window at (100, 50) with a covered rectangle at (150, 60) loses the part at (50, 10)
        // of its own coordinates. Parts of a rectangle outside the window change nothing.
        kept -= rect.translated(-geometry.topLeft());
    }
    return kept;
}

bool staysMappedOrderedOut(Layering layering)
{
    return layering == Layering::belowWindows;
}

} // namespace larkspin::DesktopStageWindowPolicy
