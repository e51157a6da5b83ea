/*
 * Computes the stage's geometry from its size and two flags, without stored state. place scales
 * both mock players to the height, positions them and picks the layers to show.
 */
#include "ui/onboarding/OnboardingSurfacePolicy.h"

#include <algorithm>

namespace larkspin::OnboardingSurfacePolicy {

double floatingScale(double height)
{
    // Height 92 gives 54 / 108 = 0.5; the lower bound of 1 keeps the scale positive on a tiny
    // stage.
    return std::min(std::max(height - 38, 1.0) / floatingBase.height(), 0.8);
}

double attachedScale(double height)
{
    return std::min((height - 34) / attachedBase.height(), 0.41);
}

QSizeF scaledFrame(QSizeF base, double scale)
{
    return {base.width() * scale, base.height() * scale};
}

Layers place(double width, double height, bool attached, bool hidden)
{
    Layers l;
    l.floatingScale = floatingScale(height);
    l.attachedScale = attachedScale(height);
    const QSizeF f = scaledFrame(floatingBase, l.floatingScale);
    const double fx = std::min(0.14 * width, 78.0);
    // Centred below the strip: at height 126 the frame is 86.4 high, so y is 26 + 13.6 / 2 = 32.8.
    const double fy = stripHeight + (height - stripHeight - f.height()) / 2;
    l.floating = QRectF(QPointF(fx, fy), f);
    l.arrow = QRectF(width - 78, 27, 10, 6);
    const QSizeF a = scaledFrame(attachedBase, l.attachedScale);
    // 130 is half the base width, which centres the player on width - 73, the middle of the arrow.
    l.attached = QRectF(QPointF(width - 73 - 130 * l.attachedScale, 33), a);
    l.floatingShown = !attached && !hidden;
    l.floatingOutlineShown = !attached && hidden;
    l.arrowShown = attached && !hidden;
    l.attachedShown = attached && !hidden;
    l.attachedOutlineShown = attached && hidden;
    l.floatingScaleEffect = attached ? 0.94 : 1;
    l.attachedScaleEffect = attached ? 1 : 0.94;
    return l;
}

QString playGlyph(bool waiting, bool hasLive)
{
    return waiting && !hasLive ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
}

} // namespace larkspin::OnboardingSurfacePolicy
