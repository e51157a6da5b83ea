/*
 * Turns a line's change of place or focus into animations on its layers. The usual path is to
 * capture a start with pose or risePose, set the container's model position and opacity for the
 * new slot, then call move, which springs from the captured start to those values. blurOut and
 * sharpenIn instead cross-fade the sharp and soft copies over a given time and set the final model
 * opacities themselves. A start has to be captured before stopAnimations, which removes the motion
 * it would be read from.
 */
#include "desktoplyrics/DesktopLyricsLineMotion.h"

#include <QtMath>

#include <cmath>

namespace larkspin::DesktopLyricsLineMotion {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::Slot;

namespace {

// Settling times of the two springs, worked out once; move uses them as the longest its springs
// may run.
const double lineSettle = DesktopLyricsCinema::lineSpring.settleSeconds(0.005);
const double depthSettle = DesktopLyricsCinema::depthSpring.settleSeconds(0.005);

} // namespace

void stopAnimations(DesktopLyricsLineLayer& line)
{
    line.container->removeAllAnimations();
    line.sharp->removeAllAnimations();
    line.soft->removeAllAnimations();
    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        piece.holder->removeAllAnimations();
        piece.fillHolder->removeAllAnimations();
        piece.base->removeAllAnimations();
        // Removed by key, unlike the others, so that a colour crossfade on the same layer runs on.
        piece.gradient->removeAnimation(QStringLiteral("fill"));
    }
}

void showSung(DesktopLyricsLineLayer& line, double pieceLift)
{
    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        piece.base->model.opacity = baseUnderFill;
        piece.fillHolder->model.opacity = 1;
        piece.gradient->model.positionX = gradientShift(piece, 1);
        // Starting from a fresh transform drops whatever the holder had before, so that only the
        // lift remains.
        piece.holder->model.transform = LayerTransform{};
        piece.holder->model.transform.translationY = pieceLift;
    }
}

void showUnsung(DesktopLyricsLineLayer& line, bool flow)
{
    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        piece.base->model.opacity = 1;
        piece.fillHolder->model.opacity = 0;
        piece.gradient->model.positionX = gradientShift(piece, 0);
        piece.holder->model.transform = LayerTransform{};
    }
    // A flowing line keeps the soft colour it has.
    if (!flow) {
        line.soft->backgroundColour = drawn(warmWhite);
    }
}

void move(DesktopLyricsLineLayer& line, const Pose& from, Slot slot, double after, double now, const Rate& rate,
          const MoveGeometry& geometry)
{
    const DesktopLyricsStackShape stackShape = geometry.shape;
    const DesktopLyricsCinema::SlotStyle style = DesktopLyricsCinema::style(slot, stackShape);
    // Lines on both sides of slot 0 wait alike: at distance 3 or -3 the stagger adds 0.12 seconds
    // to `after`.
    const double delay = after + 0.04 * std::abs(slot.distance);
    // A later start shortens the run, so that no spring ends past motionCap, counted from now.
    const double duration = std::min(motionCap - delay, lineSettle);
    LayerNode& container = *line.container;
    const auto lineSpringTo = [&](LayerProperty property, double start, double end) {
        return spring(property, start, end, DesktopLyricsCinema::lineSpring, now + delay, duration, rate);
    };
    // The target is the model's position, so the caller must have placed the line already; the
    // scale's target comes from the slot's style instead.
    container.addAnimation(QStringLiteral("position.y"),
                           lineSpringTo(LayerProperty::positionY, from.y, container.model.positionY));
    container.addAnimation(QStringLiteral("transform.scale"), lineSpringTo(LayerProperty::scale, from.scale, style.scale));
    if (geometry.depthOn) {
        const double depthDelay = delay + 0.04;
        const double depthDuration = std::min(motionCap - depthDelay, depthSettle);
        const DesktopLyricsCinema::DepthTier tier = DesktopLyricsCinema::depthTier(slot);
        // Slots below and above tilt in opposite directions, and slot 0 stays flat.
        const double turn = slot.distance > 0 ? qDegreesToRadians(tier.tilt)
                                              : (slot.distance < 0 ? -qDegreesToRadians(tier.tilt) : 0.0);
        container.addAnimation(QStringLiteral("transform.translation.z"),
                               spring(LayerProperty::translationZ, from.lift, tier.zOffset * geometry.designScale,
                                      DesktopLyricsCinema::depthSpring, now + depthDelay, depthDuration, rate));
        container.addAnimation(QStringLiteral("transform.rotation.x"),
                               spring(LayerProperty::rotationX, from.turn, turn, DesktopLyricsCinema::depthSpring,
                                      now + depthDelay, depthDuration, rate));
    }
    // A leaving line fades at once, without the stagger, in 0.3 seconds; the others spring their
    // opacity along with their position.
    if (slot == DesktopLyricsCinema::leaving(stackShape)) {
        container.addAnimation(QStringLiteral("opacity"), basic(LayerProperty::opacity, from.opacity,
                                                                container.model.opacity, now + after, 0.3,
                                                                TimingCurve::easeOut(), rate));
    } else {
        container.addAnimation(QStringLiteral("opacity"),
                               lineSpringTo(LayerProperty::opacity, from.opacity, container.model.opacity));
    }
    // Blur becomes the soft copy's share: 2 gives 0.5, and 4 or more gives 1. NaN is caught first
    // because clamp would let it through.
    const double soft = std::isnan(style.blur) ? 0.0 : std::clamp(style.blur * 0.25, 0.0, 1.0);
    // Compared as floats, so that differences too small for one start no animation. When both
    // copies already match, they are left alone.
    if (float(from.sharp) != float(1 - soft) || float(from.soft) != float(soft)) {
        line.sharp->addAnimation(QStringLiteral("opacity"), lineSpringTo(LayerProperty::opacity, from.sharp, 1 - soft));
        line.soft->addAnimation(QStringLiteral("opacity"), lineSpringTo(LayerProperty::opacity, from.soft, soft));
    }
}

Pose pose(const DesktopLyricsLineLayer& line, double now)
{
    const LayerValues shown = presentedValues(*line.container, now);
    Pose captured;
    captured.y = shown.positionY;
    // A NaN scale reads as 1, since move needs a number to spring from.
    captured.scale = std::isnan(shown.transform.scale) ? 1 : shown.transform.scale;
    captured.lift = shown.transform.translationZ;
    captured.turn = shown.transform.rotationX;
    captured.opacity = shown.opacity;
    captured.sharp = presentedValues(*line.sharp, now).opacity;
    captured.soft = presentedValues(*line.soft, now).opacity;
    return captured;
}

Pose risePose(const DesktopLyricsLineLayer& line, Slot slot, double gap, const MoveGeometry& geometry, double now)
{
    const Pose shown = pose(line, now);
    Pose start;
    // Layer y grows upwards, so subtracting the gap starts the line lower. The model must already
    // hold its final place.
    start.y = line.container->model.positionY - gap;
    start.scale = DesktopLyricsCinema::style(slot, geometry.shape).scale * 0.94;
    if (geometry.depthOn) {
        // A line bound for slot 0 starts with the lift and tilt of slot 1; one bound for slot -1
        // starts flat, as slot 0 is. Without depth both stay 0.
        const Slot below{slot.distance + 1};
        const DesktopLyricsCinema::DepthTier tier = DesktopLyricsCinema::depthTier(below);
        start.lift = tier.zOffset * geometry.designScale;
        const double turn = qDegreesToRadians(tier.tilt);
        start.turn = below.distance > 0 ? turn : (below.distance < 0 ? -turn : 0);
    }
    start.opacity = 0;
    // Keeping the present blur lets move change it only if the slot asks for another.
    start.sharp = shown.sharp;
    start.soft = shown.soft;
    return start;
}

Shown shownAt(const DesktopLyricsLineLayer& line, double now)
{
    // The container's opacity is filled in here even when none is presented, so passing this
    // result to blurOut unchanged also fades the container.
    return {presented(*line.container, u"opacity", now).value_or(0), presented(*line.sharp, u"opacity", now).value_or(1),
            presented(*line.soft, u"opacity", now).value_or(0)};
}

void blurOut(DesktopLyricsLineLayer& line, const Shown& shown, double begin, double seconds, TimingCurve curve,
             const Rate& rate)
{
    if (shown.opacity) {
        line.container->model.opacity = 0;
        line.container->addAnimation(QStringLiteral("opacity"),
                                     basic(LayerProperty::opacity, *shown.opacity, 0, begin, seconds, curve, rate));
    }
    // The models take the end values, where the layers rest once the animations are over, while
    // the animations start from `shown`.
    line.sharp->model.opacity = 0;
    line.soft->model.opacity = 1;
    line.sharp->addAnimation(QStringLiteral("opacity"),
                             basic(LayerProperty::opacity, shown.sharp, 0, begin, seconds, curve, rate));
    line.soft->addAnimation(QStringLiteral("opacity"), basic(LayerProperty::opacity, shown.soft, 1, begin, seconds, curve, rate));
}

void sharpenIn(DesktopLyricsLineLayer& line, std::optional<double> rise, double begin, double seconds,
               TimingCurve curve, const Rate& rate)
{
    if (rise) {
        // The model's y is the destination and is not changed: at y 200 a rise of 12 runs from 188
        // to 200.
        const double y = line.container->model.positionY;
        line.container->addAnimation(QStringLiteral("position.y"),
                                     basic(LayerProperty::positionY, y - *rise, y, begin, seconds, curve, rate));
        line.container->model.opacity = 1;
        line.container->addAnimation(QStringLiteral("opacity"),
                                     basic(LayerProperty::opacity, 0, 1, begin, seconds, curve, rate));
    }
    // Unlike blurOut, this starts from fixed values, fully soft and not sharp at all, whatever the
    // line shows at the time.
    line.sharp->model.opacity = 1;
    line.soft->model.opacity = 0;
    line.sharp->addAnimation(QStringLiteral("opacity"), basic(LayerProperty::opacity, 0, 1, begin, seconds, curve, rate));
    line.soft->addAnimation(QStringLiteral("opacity"), basic(LayerProperty::opacity, 1, 0, begin, seconds, curve, rate));
}

} // namespace larkspin::DesktopLyricsLineMotion
