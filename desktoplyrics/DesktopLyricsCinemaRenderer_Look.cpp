// The cinema renderer's colours, chosen against what lies behind the stage:
// a dark wash, a glow of the cover's accent on dark wallpapers, a text fill
// readable on the estimated background and a halo where contrast is low;
// and the dimmed and covered states.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaLook.h"
#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsLineSet.h"

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using namespace DesktopLyricsCinemaLook;

void DesktopLyricsCinemaRenderer::updateLook(const DesktopLyricsScene& scene, double now, bool crossfade,
                                             bool linesStay)
{
    const Look look = lookOf(scene);
    const DesktopLyricsColour& fill = look.fill;
    const bool needsHalo = look.halo;
    paintBackdrop(layers_, look, scene.accent, glowColour_.has_value(), crossfade, now);
    glowColour_ = look.dark ? scene.accent : std::nullopt;

    if (needsHalo != halo_) {
        halo_ = needsHalo;
        fillColour_ = fill;
        // The halo is drawn into the rasters: every line is set again. A new
        // song's lines are set by the song change, and the old song's leave
        // as they are.
        if (hasContent_ && scene_ && linesStay) {
            DesktopLyricsLineSet::removeAll(lines_);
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
