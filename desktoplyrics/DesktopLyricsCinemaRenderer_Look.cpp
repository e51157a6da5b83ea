// The cinema renderer's colours, chosen against what lies behind the stage:
// a dark wash, a glow of the cover's accent on dark wallpapers, a text fill
// readable on the estimated background and a halo where contrast is low;
// and the dimmed and covered states.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaLook.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using namespace DesktopLyricsCinemaLook;

void DesktopLyricsCinemaRenderer::updateLook(const DesktopLyricsScene& scene, double now, bool crossfade,
                                             bool linesStay)
{
    const Look look = lookOf(scene);
    const double alpha = look.alpha;
    const bool dark = look.dark;
    const DesktopLyricsColour& wash = look.wash;
    const DesktopLyricsColour& fill = look.fill;
    const std::optional<DesktopLyricsColour>& swatch = look.swatch;
    const bool needsHalo = look.halo;
    const double seconds = crossfade ? lookSeconds : 0;

    animateColours(*layers_.scrim, washStops(wash, alpha), seconds, now, Rate::standard());
    if (dark && scene.accent) {
        const bool wasOff = !glowColour_;
        animateColours(*layers_.glow, washStops(*scene.accent, glowStrength), wasOff ? 0 : seconds, now,
                       Rate::standard());
        if (wasOff) {
            fadeIn(*layers_.glow, seconds, now);
        }
    } else if (glowColour_) {
        const double shown = presented(*layers_.glow, u"opacity", now).value_or(layers_.glow->model.opacity);
        layers_.glow->model.opacity = 0;
        layers_.glow->addAnimation(QStringLiteral("opacity"),
                                   basic(LayerProperty::opacity, shown, 0, now, crossfade ? lookSeconds : 0.001,
                                         TimingCurve::easeInEaseOut()));
    }
    glowColour_ = dark ? scene.accent : std::nullopt;

    for (const LayerPtr& dot : layers_.dots) {
        dot->backgroundColour = drawn(swatch.value_or(warmWhite));
    }

    if (needsHalo != halo_) {
        halo_ = needsHalo;
        fillColour_ = fill;
        // The halo is drawn into the rasters: every line is set again. A new
        // song's lines are set by the song change, and the old song's leave
        // as they are.
        if (hasContent_ && scene_ && linesStay) {
            removeAllLines();
            rasters_.dropRasters();
            build(*scene_, clock_.lyricAt(now), now);
        }
        return;
    }
    if (fill == fillColour_) {
        return;
    }
    const DesktopLyricsColour oldFill = fillColour_;
    fillColour_ = fill;
    const QColor to = drawn(fill);
    const QColor from = drawn(oldFill);
    const Movement movement = scene.movement.kind();
    const bool steady = movement == Movement::focus || movement == Movement::still;
    for (const auto& [index, line] : lines_) {
        line->setFillColour(to, steady && index == shownIndex_ ? std::optional<QColor>(to) : std::nullopt);
        if (crossfade && !steady) {
            for (DesktopLyricsLineLayer::PieceLayers& piece : line->pieces) {
                Animation a = Animation::colours({from, from, clearOf(from), clearOf(from)},
                                                 {to, to, clearOf(to), clearOf(to)});
                piece.gradient->addAnimation(
                    QStringLiteral("colour"),
                    timed(std::move(a), now, lookSeconds, TimingCurve::easeInEaseOut(), Rate::standard()));
            }
        }
    }
}

void DesktopLyricsCinemaRenderer::dimChanged(bool dimmed, double now)
{
    isDimmed_ = dimmed;
    DesktopLyricsCinemaLook::fadeTo(*layers_.dim, dimmed ? 0.6 : 1, 0.4, now);
}

void DesktopLyricsCinemaRenderer::coveredChanged(bool covered, double now)
{
    DesktopLyricsCinemaLook::fadeTo(*layers_.presence, covered ? 0 : 1, 0.2, now);
}

} // namespace larkspin
