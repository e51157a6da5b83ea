/*
 * Builds the fixed layer tree of a stage, sizes it from the layout metrics and works out the
 * matrix that gives the lines depth. make() creates the tree once with its content hidden;
 * layOut() then sets geometry only and can run again whenever the metrics or scale change. The
 * wash and glow are siblings of the dim layer while the stack is its child, so dimming reaches
 * lines and dots but not the backdrop. depthPlane() touches no layer, and its result is what
 * layOut() expects as plane.
 */
#include "desktoplyrics/DesktopLyricsCinemaLayers.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsCinemaSlots.h"

namespace larkspin {

using DesktopLyricsCinemaMotion::eyeDistance;

namespace {

// The four locations pair with the four colours of washStops(), so the two lists must keep the
// same length.
void setRadialGradient(LayerNode& layer)
{
    layer.gradient = LayerGradient{LayerGradient::Kind::radial, {0, 0.42, 0.72, 1}, QPointF(0.5, 0.5), QPointF(1, 1)};
}

} // namespace

DesktopLyricsCinemaLayers DesktopLyricsCinemaLayers::make()
{
    // Aggregate initialisation follows the declaration order of the members, with the dots last.
    DesktopLyricsCinemaLayers l{LayerNode::create(), LayerNode::create(), LayerNode::create(), LayerNode::create(),
                                LayerNode::create(), LayerNode::create(), LayerNode::create(),
                                {LayerNode::create(), LayerNode::create(), LayerNode::create()}};
    l.root->masksToBounds = true;
    // With the anchor in the corner, the position (0, 0) set in layOut() lays these stage-sized
    // containers exactly over their parents.
    for (LayerNode* layer : {l.presence.get(), l.expiry.get(), l.dim.get(), l.stack.get()}) {
        layer->anchorPoint = QPointF(0, 0);
    }
    l.root->addChild(l.presence);
    l.presence->addChild(l.expiry);
    setRadialGradient(*l.scrim);
    setRadialGradient(*l.glow);
    // The order of adding is the drawing order: wash, then glow, then the lines.
    l.expiry->addChild(l.scrim);
    l.glow->model.opacity = 0;
    l.expiry->addChild(l.glow);
    l.expiry->addChild(l.dim);
    l.dim->addChild(l.stack);
    for (const LayerPtr& dot : l.dots) {
        dot->model.opacity = 0;
        l.stack->addChild(dot);
    }
    // This hides everything below expiry at once. The glow and dots have zeros of their own, so
    // they stay dark when expiry is raised.
    l.expiry->model.opacity = 0;
    return l;
}

void DesktopLyricsCinemaLayers::layOut(const DesktopLyricsLayout::Metrics& metrics, double scale,
                                       const QMatrix4x4& plane) const
{
    const double width = metrics.stageFrame.width;
    const double height = metrics.stageFrame.height;
    for (LayerNode* layer :
         {root.get(), presence.get(), expiry.get(), scrim.get(), glow.get(), dim.get(), stack.get()}) {
        layer->contentsScale = scale;
    }
    root->setFrame(QRectF(0, 0, width, height));
    for (LayerNode* layer : {presence.get(), expiry.get(), dim.get(), stack.get()}) {
        layer->bounds = QRectF(0, 0, width, height);
        layer->model.positionX = 0;
        layer->model.positionY = 0;
    }
    // Stage rectangles are y down from the top; layers are y up.
    const auto flipped = [height](const QRectF& r) { return QRectF(r.x(), height - r.bottom(), r.width(), r.height()); };
    // On a stage 200 high, a rectangle at y 30 with height 50 has its bottom at 80 and lands at y
    // 120.
    scrim->setFrame(flipped(metrics.scrimRect));
    glow->setFrame(flipped(metrics.glowRect));
    stack->sublayerTransform = plane;
    const double dot = 0.2 * metrics.fontSize;
    const auto snapped = [scale](double v) { return DesktopLyricsCinemaSlots::snap(scale, v); };
    // k - 1 runs over -1, 0 and 1, which centres the row on the text. At font size 40 the dots are
    // 8 across and 22 apart.
    for (int k = 0; k < 3; ++k) {
        LayerNode& layer = *dots[std::size_t(k)];
        layer.contentsScale = scale;
        layer.bounds = QRectF(0, 0, dot, dot);
        layer.model.positionX = snapped(metrics.textCentreX + (k - 1) * 0.55 * metrics.fontSize);
        layer.model.positionY = snapped(height - (metrics.activeLineTop + metrics.lineHeight / 2));
        layer.cornerRadius = dot / 2;
    }
}

QMatrix4x4 DesktopLyricsCinemaLayers::depthPlane(const std::optional<DesktopLyricsLayout::Metrics>& metrics,
                                                  bool depthOn)
{
    QMatrix4x4 plane;
    if (!depthOn || !metrics) {
        return plane;
    }
    const double height = metrics->stageFrame.height;
    const QVector3D centre(float(metrics->textCentreX),
                           float(height - (metrics->activeLineTop + metrics->lineHeight / 2)), 0);
    QMatrix4x4 perspective;
    perspective(3, 2) = float(-1.0 / (eyeDistance * metrics->scale));
    // The centre moves to the origin first, is seen in perspective, and moves back.
    plane.translate(centre);
    // Each call multiplies on the right, so a point meets the last call first. Reordering them
    // would move the vanishing point off the current line.
    plane *= perspective;
    plane.translate(-centre);
    return plane;
}

} // namespace larkspin
