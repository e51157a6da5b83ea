// The cinema renderer's colours, chosen against what lies behind the stage:
// a dark wash, a glow of the cover's accent on dark wallpapers, a text fill
// readable on the estimated background and a halo where contrast is low;
// and the dimmed and covered states.
#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"

#include <cmath>

namespace larkspin {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::mix;

namespace {

constexpr double glowStrength = 0.26;
constexpr double lookSeconds = 0.6;

QList<QColor> washStops(const DesktopLyricsColour& colour, double alpha)
{
    return {drawn(colour, alpha), drawn(colour, 0.85 * alpha), drawn(colour, 0.38 * alpha), drawn(colour, 0)};
}

} // namespace

DesktopLyricsCinemaRenderer::Look DesktopLyricsCinemaRenderer::lookOf(const DesktopLyricsScene& scene)
{
    Look look;
    look.alpha = std::isnan(scene.scrimStrength) ? 0.2 : std::clamp(scene.scrimStrength, 0.2, 0.6);
    DesktopLyricsColour base{0.5, 0.5, 0.5};
    double grey = 0;
    if (scene.wallpaper) {
        const double luma = DesktopLyricsCinema::luma(*scene.wallpaper);
        look.dark = luma < 0.25;
        const auto channel = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
        base = {channel(scene.wallpaper->red), channel(scene.wallpaper->green), channel(scene.wallpaper->blue)};
        grey = std::isnan(luma) ? 0.0 : std::clamp(0.2 * luma, 0.0, 1.0);
    }
    look.wash = DesktopLyricsColour{grey, grey, grey};
    DesktopLyricsColour tint = mix(base, look.wash, 0.85 * look.alpha);
    if (scene.accent && look.dark) {
        tint = mix(tint, *scene.accent, 0.85 * glowStrength);
    }

    look.fill = warmWhite;
    if (scene.accent) {
        look.swatch = scene.textColour == DesktopLyricsTextColour::cover
                          ? DesktopLyricsCinema::softSwatch(*scene.accent)
                          : DesktopLyricsCinema::vividSwatch(*scene.accent);
        if (look.swatch && scene.textColour == DesktopLyricsTextColour::cover) {
            look.fill = DesktopLyricsCinema::readableInSteps(*look.swatch, tint);
        } else if (look.swatch && scene.textColour == DesktopLyricsTextColour::vivid) {
            look.fill = DesktopLyricsCinema::readable(*look.swatch, tint);
        }
    }
    const double white = DesktopLyricsCinema::relativeLuminance(warmWhite);
    const double behind = DesktopLyricsCinema::relativeLuminance(tint);
    look.halo = (std::max(white, behind) + 0.05) / (std::min(white, behind) + 0.05) < 3;
    return look;
}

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
            rasters_.clear();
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

void DesktopLyricsCinemaRenderer::animateColours(LayerNode& layer, const QList<QColor>& colours, double seconds,
                                                 double now, const Rate& rate)
{
    const QList<QColor> shown = presentedValues(layer, now).gradientColours;
    layer.model.gradientColours = colours;
    if (seconds > 0 && shown.size() == colours.size()) {
        layer.addAnimation(QStringLiteral("colors"), timed(Animation::colours(shown, colours), now,
                                                           std::max(seconds, 0.001), TimingCurve::easeInEaseOut(), rate));
    }
}

void DesktopLyricsCinemaRenderer::fadeIn(LayerNode& layer, double seconds, double now)
{
    layer.model.opacity = 1;
    if (seconds > 0) {
        layer.addAnimation(QStringLiteral("opacity"), basic(LayerProperty::opacity, 0, 1, now, std::max(seconds, 0.001),
                                                            TimingCurve::easeInEaseOut()));
    }
}

void DesktopLyricsCinemaRenderer::dimChanged(bool dimmed, double now)
{
    isDimmed_ = dimmed;
    const double target = dimmed ? 0.6 : 1;
    const double shown = presented(*layers_.dim, u"opacity", now).value_or(layers_.dim->model.opacity);
    layers_.dim->model.opacity = target;
    layers_.dim->addAnimation(QStringLiteral("opacity"),
                              basic(LayerProperty::opacity, shown, target, now, 0.4, TimingCurve::easeInEaseOut()));
}

void DesktopLyricsCinemaRenderer::coveredChanged(bool covered, double now)
{
    const double target = covered ? 0 : 1;
    const double shown = presented(*layers_.presence, u"opacity", now).value_or(layers_.presence->model.opacity);
    layers_.presence->model.opacity = target;
    layers_.presence->addAnimation(QStringLiteral("opacity"),
                                   basic(LayerProperty::opacity, shown, target, now, 0.2, TimingCurve::easeInEaseOut()));
}

} // namespace larkspin
