// The current line's fill: each piece's colour slides in from the left and
// the piece rises a little while it is sung, laid out as animations against
// the lyric clock so that it runs on its own until the clock is re-anchored.
#include "desktoplyrics/DesktopLyricsCinemaFill.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsTimeline.h"

#include "core/Text.h"

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;

namespace {

// A stepped fill lights each piece over this long.
constexpr double stepSeconds = 0.18;

// Writes the resting pose that a piece shows where no animation covers it. Share 1 puts the
// gradient at its full position and each smaller share moves it left: with width 100 and feather
// 10, share 0.5 stands 55 points to the left.
void setFill(DesktopLyricsLineLayer::PieceLayers& piece, double share, double base, double fill, double lift)
{
    piece.base->model.opacity = base;
    piece.fillHolder->model.opacity = fill;
    piece.gradient->model.positionX = gradientShift(piece, share);
    // Starting from the identity drops whatever transform the piece held before, so the lift is
    // absolute and never adds up over repeated calls.
    piece.holder->model.transform = LayerTransform{};
    piece.holder->model.transform.translationY = lift;
}

// A sweep without a cap, or with one below 1, asks for a single frame per second. The floor of 15
// gives way to smaller caps so that minimum never exceeds maximum: a cap of 24 gives 15, 24, 24
// and a cap of 10 gives 10, 10, 10.
Rate fillRate(const DesktopLyricsEnergyPolicy::Fill& fill)
{
    if (!fill.isSweep()) {
        return Rate{15, 30, 30};
    }
    const int cap = fill.maxFPS().value_or(0);
    if (cap < 1) {
        return Rate{1, 1, 1};
    }
    return Rate{float(std::min(cap, 15)), float(cap), float(cap)};
}

} // namespace

void DesktopLyricsCinemaFill::apply(DesktopLyricsLineLayer& line, const DesktopLyricsScene& scene,
                                    const LyricClock& clock, double pieceLift, const QColor& fillColour, double now)
{
    const double lyric = clock.lyricAt(now);
    const qint64 active = line.index;
    const Movement movement = scene.movement.kind();
    // The gradient loses only its "fill" animation, so one running on it under another key, such
    // as a colour change, goes on.
    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        piece.holder->removeAllAnimations();
        piece.fillHolder->removeAllAnimations();
        piece.gradient->removeAnimation(QStringLiteral("fill"));
    }

    // These movements show the line as fully sung, with no lift and no dependence on the clock.
    if (movement == Movement::focus || movement == Movement::still) {
        for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
            setFill(piece, 1, baseUnderFill, 1, 0);
        }
        line.soft->backgroundColour = fillColour;
        return;
    }
    // Here only the plain text shows, at full strength; the fill is hidden and also parked at
    // share 0.
    if (movement == Movement::crossfade) {
        for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
            setFill(piece, 0, 1, 0, 0);
        }
        return;
    }

    const QList<DesktopLyricsTimeline::Span> spans = DesktopLyricsTimeline::spans(scene.lines, active);
    // An index past the end of the lines counts as zero characters instead of reading out of
    // range.
    const qsizetype characters =
        active < scene.lines.size() ? Text::graphemeCount(scene.lines.at(active).text) : 0;
    const DesktopLyricsEnergyPolicy::Fill fill =
        scene.movement.fill().value_or(DesktopLyricsEnergyPolicy::Fill::stepped());
    const Rate rate = fillRate(fill);

    for (DesktopLyricsLineLayer::PieceLayers& piece : line.pieces) {
        const QList<DesktopLyricsTimeline::FillPoint> keyframes =
            DesktopLyricsTimeline::fillKeyframes(piece.range, spans, characters);
        if (!clock.running) {
            // A still frame; the lift follows a cubic ease-out of the share.
            double share = 1;
            // A piece without keyframes keeps share 1 and stands filled. A stepped piece 0.09 s
            // after its first keyframe has share 0.5, and the cubic then gives it 0.875 of the
            // lift.
            if (!keyframes.isEmpty()) {
                share = fill.isSweep() ? DesktopLyricsTimeline::fillFraction(lyric, keyframes)
                                       : (lyric - keyframes.first().time) / stepSeconds;
            }
            // NaN is tested first because std::clamp would hand it through unchanged.
            share = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
            setFill(piece, share, baseUnderFill, 1, pieceLift * (1 - std::pow(1 - share, 3)));
            continue;
        }
        // The finished pose goes in before the animations. They cover it from the moment they are
        // added, since they show their start until they begin, and once they end the piece stays
        // filled and raised.
        setFill(piece, 1, baseUnderFill, 1, pieceLift);
        if (keyframes.isEmpty()) {
            continue;
        }
        const double first = keyframes.first().time;
        const double last = keyframes.last().time;
        const double begin = clock.mediaAt(first);
        if (fill.isSweep()) {
            // Written as a negation so that a NaN time also leaves the piece in its finished pose,
            // as does a sweep that is already over.
            if (!(last > lyric)) {
                continue;
            }
            // Keyframes already passed map to media times before now, so a piece caught in the
            // middle of being sung joins its sweep partway instead of starting over.
            std::vector<double> positions;
            std::vector<double> times;
            for (const DesktopLyricsTimeline::FillPoint& point : keyframes) {
                positions.push_back(gradientShift(piece, std::clamp(point.fraction, 0.0, 1.0)));
                times.push_back(clock.mediaAt(point.time));
            }
            piece.gradient->addAnimation(QStringLiteral("fill"),
                                         keyframesAt(LayerProperty::positionX, std::move(positions), times, rate));
            // The lift spans the whole sung time, converted to media time: 2 s of lyric at rate
            // 1.25 take 1.6 s. The floor covers a single keyframe, whose span is zero.
            piece.holder->addAnimation(QStringLiteral("lift"),
                                       basic(LayerProperty::translationY, 0, pieceLift, begin,
                                             std::max((last - first) / clock.rate, 0.001), TimingCurve::easeOut(),
                                             rate));
        } else if (last > lyric || first + stepSeconds > lyric) {
            // A stepped piece keeps its gradient at full share and lights up as a whole through
            // the holder's opacity, over stepSeconds at any clock rate.
            piece.fillHolder->addAnimation(QStringLiteral("fill"), basic(LayerProperty::opacity, 0, 1, begin,
                                                                         stepSeconds, TimingCurve::easeOut(), rate));
            piece.holder->addAnimation(QStringLiteral("lift"), basic(LayerProperty::translationY, 0, pieceLift, begin,
                                                                     stepSeconds, TimingCurve::easeOut(), rate));
        }
    }
}

} // namespace larkspin
