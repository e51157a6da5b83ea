// The cinema renderer's motion from one line to the next: the stack slides a
// slot on springs from wherever each line shows, the one-line presentation
// crossfades, a leaving line retires, and three dots wait out long gaps.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"
#include "desktoplyrics/DesktopLyricsPlanPolicy.h"

#include <QtMath>

#include <cmath>
#include <limits>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::Slot;

namespace {

// Every motion of an advance has ended a second after it.
constexpr double motionCap = 1.0;

const double lineSettle = DesktopLyricsCinema::lineSpring.settleSeconds(0.005);
const double depthSettle = DesktopLyricsCinema::depthSpring.settleSeconds(0.005);

} // namespace

void DesktopLyricsCinemaRenderer::stopLineAnimations(DesktopLyricsLineLayer& line)
{
    line.container->removeAllAnimations();
    line.sharp->removeAllAnimations();
    line.soft->removeAllAnimations();
    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        piece.holder->removeAllAnimations();
        piece.fillHolder->removeAllAnimations();
        piece.base->removeAllAnimations();
        piece.gradient->removeAnimation(QStringLiteral("fill"));
    }
}

void DesktopLyricsCinemaRenderer::setInSlot(DesktopLyricsLineLayer& line, Slot slot, double top, bool flow)
{
    stopLineAnimations(line);
    place(line, slot, top);
    // A sung line shows filled and lifted, one still to come plain; the
    // current line's fill is laid out afterwards.
    if (flow && slot.distance < 0) {
        showSung(line, lift() / (depthOn_ ? depthFactor : 1));
    } else if (slot.distance != 0) {
        showUnsung(line, flow);
    }
}

void DesktopLyricsCinemaRenderer::showSung(DesktopLyricsLineLayer& line, double pieceLift) const
{
    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        piece.base->model.opacity = baseUnderFill;
        piece.fillHolder->model.opacity = 1;
        piece.gradient->model.positionX = gradientShift(piece, 1);
        piece.holder->model.transform = LayerTransform{};
        piece.holder->model.transform.translationY = pieceLift;
    }
}

void DesktopLyricsCinemaRenderer::showUnsung(DesktopLyricsLineLayer& line, bool flow) const
{
    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        piece.base->model.opacity = 1;
        piece.fillHolder->model.opacity = 0;
        piece.gradient->model.positionX = gradientShift(piece, 0);
        piece.holder->model.transform = LayerTransform{};
    }
    if (!flow) {
        line.soft->backgroundColour = drawn(warmWhite);
    }
}

void DesktopLyricsCinemaRenderer::nextLine(const DesktopLyricsScene& scene, double lyric, double now)
{
    if (!metrics_) {
        return;
    }
    const Presentation presentation = presentationOf(scene);
    const qint64 previous = shownIndex_;
    std::map<qint64, Pose> poses;
    for (const auto& [index, layer] : lines_) {
        poses.emplace(index, pose(*layer, now));
    }
    shownIndex_ = scene.activeIndex;
    clock_ = LyricClock{lyric, now, scene.anchor.isRunning, DesktopLyricsPlanPolicy::effectiveRate(scene.playbackRate)};

    const Assignment assigned = assignment(shownIndex_, presentation, std::nullopt);
    std::vector<qint64> dropped;
    for (const auto& [index, layer] : lines_) {
        if (!assigned.contains(index) && index != previous) {
            dropped.push_back(index);
        }
    }
    for (qint64 index : dropped) {
        removeLine(index);
    }

    if (presentation == Presentation::oneLine) {
        const Rate rate = Rate::forTransition(scene.transitionMaxFPS);
        const auto old = lines_.find(previous);
        if (old != lines_.end() && previous != shownIndex_) {
            const LinePtr leaving = old->second;
            stopLineAnimations(*leaving);
            const double opacity = poses.contains(previous) ? poses.at(previous).opacity : 1;
            leaving->container->model.opacity = 0;
            leaving->container->addAnimation(
                QStringLiteral("opacity"),
                basic(LayerProperty::opacity, opacity, 0, now, 0.28, TimingCurve::easeIn(), rate));
            leaving->sharp->model.opacity = 0;
            leaving->soft->model.opacity = 1;
            leaving->sharp->addAnimation(QStringLiteral("opacity"),
                                         basic(LayerProperty::opacity, 1, 0, now, 0.28, TimingCurve::easeIn(), rate));
            leaving->soft->addAnimation(QStringLiteral("opacity"),
                                        basic(LayerProperty::opacity, 0, 1, now, 0.28, TimingCurve::easeIn(), rate));
            retire(leaving, 0.28, now);
        }
        if (const LinePtr entering = line(shownIndex_, scene)) {
            stopLineAnimations(*entering);
            place(*entering, Slot{0}, 0);
            const double y = entering->container->model.positionY;
            const double rise = 6 * metrics_->scale;
            const double begin = now + 0.12;
            entering->container->addAnimation(
                QStringLiteral("position.y"),
                basic(LayerProperty::positionY, y - rise, y, begin, 0.52, TimingCurve::easeOut(), rate));
            entering->container->model.opacity = 1;
            entering->container->addAnimation(
                QStringLiteral("opacity"), basic(LayerProperty::opacity, 0, 1, begin, 0.52, TimingCurve::easeOut(), rate));
            entering->sharp->model.opacity = 1;
            entering->soft->model.opacity = 0;
            entering->sharp->addAnimation(
                QStringLiteral("opacity"), basic(LayerProperty::opacity, 0, 1, begin, 0.52, TimingCurve::easeOut(), rate));
            entering->soft->addAnimation(
                QStringLiteral("opacity"), basic(LayerProperty::opacity, 1, 0, begin, 0.52, TimingCurve::easeOut(), rate));
        }
    } else {
        for (const auto& [index, slot] : assigned) {
            line(index, scene);
        }
        const QMap<Slot, double> tops = slotTops(assigned);
        const Rate rate = Rate::forTransition(scene.transitionMaxFPS);
        const Rate springRate{rate.minimum, rate.maximum, rate.maximum};
        const bool flow = isFlow(scene);
        const DesktopLyricsColour blurred = DesktopLyricsCinema::mix(warmWhite, fillColour_, 0.6);
        for (const auto& [index, slot] : assigned) {
            const auto found = lines_.find(index);
            if (found == lines_.end() || !tops.contains(slot)) {
                continue;
            }
            DesktopLyricsLineLayer& layer = *found->second;
            setInSlot(layer, slot, tops.value(slot), flow);
            if (flow && slot.distance < 0) {
                layer.soft->backgroundColour = drawn(blurred);
            }
            const auto captured = poses.find(index);
            if (captured == poses.end()) {
                continue; // new to the stack: placed, not moved
            }
            move(layer, captured->second, slot, 0, now, springRate);
            if (slot.distance == 0) {
                const double duration = std::min(motionCap, lineSettle);
                for (DesktopLyricsLineLayer::PieceLayers& piece : layer.pieces) {
                    piece.base->addAnimation(QStringLiteral("opacity"),
                                             spring(LayerProperty::opacity, 1, baseUnderFill,
                                                    DesktopLyricsCinema::lineSpring, now, duration, springRate));
                }
            }
        }
        const auto old = lines_.find(previous);
        if (old != lines_.end() && !assigned.contains(previous)) {
            retire(old->second, 1.0, now);
        }
    }
    applyActiveTimeline(scene, now);
    logLine(scene, lyric);
}

void DesktopLyricsCinemaRenderer::move(DesktopLyricsLineLayer& line, const Pose& from, Slot slot, double after,
                                       double now, const Rate& rate)
{
    const DesktopLyricsStackShape stackShape = shape();
    const DesktopLyricsCinema::SlotStyle style = DesktopLyricsCinema::style(slot, stackShape);
    const double delay = after + 0.04 * std::abs(slot.distance);
    const double duration = std::min(motionCap - delay, lineSettle);
    LayerNode& container = *line.container;
    const auto lineSpringTo = [&](LayerProperty property, double start, double end) {
        return spring(property, start, end, DesktopLyricsCinema::lineSpring, now + delay, duration, rate);
    };
    container.addAnimation(QStringLiteral("position.y"),
                           lineSpringTo(LayerProperty::positionY, from.y, container.model.positionY));
    container.addAnimation(QStringLiteral("transform.scale"), lineSpringTo(LayerProperty::scale, from.scale, style.scale));
    if (depthOn_) {
        const double depthDelay = delay + 0.04;
        const double depthDuration = std::min(motionCap - depthDelay, depthSettle);
        const DesktopLyricsCinema::DepthTier tier = DesktopLyricsCinema::depthTier(slot);
        const double turn = slot.distance > 0 ? qDegreesToRadians(tier.tilt)
                                              : (slot.distance < 0 ? -qDegreesToRadians(tier.tilt) : 0.0);
        container.addAnimation(QStringLiteral("transform.translation.z"),
                               spring(LayerProperty::translationZ, from.lift, tier.zOffset * (metrics_ ? metrics_->scale : 1),
                                      DesktopLyricsCinema::depthSpring, now + depthDelay, depthDuration, rate));
        container.addAnimation(QStringLiteral("transform.rotation.x"),
                               spring(LayerProperty::rotationX, from.turn, turn, DesktopLyricsCinema::depthSpring,
                                      now + depthDelay, depthDuration, rate));
    }
    if (slot == DesktopLyricsCinema::leaving(stackShape)) {
        container.addAnimation(QStringLiteral("opacity"), basic(LayerProperty::opacity, from.opacity,
                                                                container.model.opacity, now + after, 0.3,
                                                                TimingCurve::easeOut(), rate));
    } else {
        container.addAnimation(QStringLiteral("opacity"),
                               lineSpringTo(LayerProperty::opacity, from.opacity, container.model.opacity));
    }
    const double soft = std::isnan(style.blur) ? 0.0 : std::clamp(style.blur * 0.25, 0.0, 1.0);
    if (float(from.sharp) != float(1 - soft) || float(from.soft) != float(soft)) {
        line.sharp->addAnimation(QStringLiteral("opacity"), lineSpringTo(LayerProperty::opacity, from.sharp, 1 - soft));
        line.soft->addAnimation(QStringLiteral("opacity"), lineSpringTo(LayerProperty::opacity, from.soft, soft));
    }
}

DesktopLyricsCinemaRenderer::Pose DesktopLyricsCinemaRenderer::pose(const DesktopLyricsLineLayer& line,
                                                                    double now) const
{
    const LayerValues shown = presentedValues(*line.container, now);
    Pose captured;
    captured.y = shown.positionY;
    captured.scale = std::isnan(shown.transform.scale) ? 1 : shown.transform.scale;
    captured.lift = shown.transform.translationZ;
    captured.turn = shown.transform.rotationX;
    captured.opacity = shown.opacity;
    captured.sharp = presentedValues(*line.sharp, now).opacity;
    captured.soft = presentedValues(*line.soft, now).opacity;
    return captured;
}

void DesktopLyricsCinemaRenderer::retire(const LinePtr& line, double after, double now)
{
    if (const auto found = lines_.find(line->index); found != lines_.end() && found->second == line) {
        lines_.erase(found);
    }
    Animation hold = basic(LayerProperty::zPosition, 0, 0, now, after, TimingCurve::linear());
    hold.fillBackwards = false;
    // The completion keeps the line alive until it has left the tree.
    hold.completion = [line](bool) {
        desktopLyricsRemoveAllAnimations(*line->container);
        line->container->removeFromParent();
    };
    line->container->addAnimation(QStringLiteral("retire"), std::move(hold));
}

void DesktopLyricsCinemaRenderer::scheduleDots(const std::optional<DesktopLyricsTimeline::TimeWindow>& window,
                                               std::optional<int> heldRows, double lyric, bool running)
{
    for (const LayerPtr& dot : layers_.dots) {
        dot->removeAnimation(QStringLiteral("dot"));
        dot->model.opacity = 0;
    }
    if (!window || !(window->upper > lyric) || !metrics_) {
        return;
    }
    const double offset = heldRows ? std::max(*heldRows, 1) * metrics_->lineHeight
                                         + (metrics_->gapToNext - metrics_->lineHeight) / 2
                                   : metrics_->lineHeight / 2;
    const double y = snap(metrics_->stageFrame.height - (metrics_->activeLineTop + offset));
    for (const LayerPtr& dot : layers_.dots) {
        dot->model.positionY = y;
    }
    const std::array<double, 3> lights = DesktopLyricsCinema::dotLightTimes(window->lower, window->upper);
    const double fadeStart = window->upper - 0.3;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        LayerNode& dot = *layers_.dots[i];
        const double light = lights[i];
        if (running) {
            const std::vector<double> times{clock_.mediaAt(light), clock_.mediaAt(light + 0.9),
                                            clock_.mediaAt(fadeStart), clock_.mediaAt(window->upper)};
            dot.addAnimation(QStringLiteral("dot"),
                             keyframesAt(LayerProperty::opacity, {0, 1, 1, 0}, times, Rate::standard()));
        } else {
            dot.model.opacity = lyric >= fadeStart ? 0 : std::clamp((lyric - light) / 0.9, 0.0, 1.0);
        }
    }
}

void DesktopLyricsCinemaRenderer::logLine(const DesktopLyricsScene& scene, double lyric) const
{
    if (!log_ || scene.activeIndex < 0 || scene.activeIndex >= scene.lines.size()) {
        return;
    }
    const double late = std::round((lyric - scene.lines.at(scene.activeIndex).timeSeconds) * 1000);
    // A lyric time that is not a number, or lies past any integer, says nothing.
    const bool fits = std::isfinite(late) && late >= double(std::numeric_limits<qint64>::min())
                      && late < double(std::numeric_limits<qint64>::max());
    log_(QStringLiteral("desktop: line %1 late=%2")
             .arg(scene.activeIndex)
             .arg(fits ? QStringLiteral("%1ms").arg(qint64(late)) : QStringLiteral("unknown")));
}

} // namespace larkspin
