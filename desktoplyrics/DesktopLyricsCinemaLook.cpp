/*
 * Turns a scene's wallpaper, accent and text colour choice into a Look, and carries such a Look
 * onto the standing layers. lookOf() only computes: it estimates the colour behind the text and
 * picks the fill and halo against it. paintBackdrop() applies the result through the colour and
 * opacity helpers. Those that start from what is on screen read the presented value before they
 * overwrite the model, and that order must stay, or a change made during a fade would jump. The
 * caller has to remember whether the glow was on and pass it in.
 */
#include "desktoplyrics/DesktopLyricsCinemaLook.h"

#include "desktoplyrics/DesktopLyricsCinemaLayers.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"

#include <cmath>

namespace larkspin::DesktopLyricsCinemaLook {

using namespace DesktopLyricsCinemaMotion;
using DesktopLyricsCinema::mix;

// The last stop keeps the colour at alpha 0 so that the edge fades without changing hue. An alpha
// of 0.4 gives 0.4, 0.34, 0.152 and 0.
QList<QColor> washStops(const DesktopLyricsColour& colour, double alpha)
{
    return {drawn(colour, alpha), drawn(colour, 0.85 * alpha), drawn(colour, 0.38 * alpha), drawn(colour, 0)};
}

Look lookOf(const DesktopLyricsScene& scene)
{
    Look look;
    // A NaN strength falls back to the minimum, as std::clamp would let it through.
    look.alpha = std::isnan(scene.scrimStrength) ? 0.2 : std::clamp(scene.scrimStrength, 0.2, 0.6);
    DesktopLyricsColour base{0.5, 0.5, 0.5};
    double grey = 0;
    if (scene.wallpaper) {
        const double luma = DesktopLyricsCinema::luma(*scene.wallpaper);
        // A NaN luma compares false and counts as not dark, and so does a scene without wallpaper,
        // so neither gets a glow.
        look.dark = luma < 0.25;
        const auto channel = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
        base = {channel(scene.wallpaper->red), channel(scene.wallpaper->green), channel(scene.wallpaper->blue)};
        grey = std::isnan(luma) ? 0.0 : std::clamp(0.2 * luma, 0.0, 1.0);
    }
    look.wash = DesktopLyricsColour{grey, grey, grey};
    // The estimated background: the wallpaper, or mid grey without one, under the wash at the
    // strength of its second stop, and on dark wallpapers under the glow at the same stop.
    DesktopLyricsColour tint = mix(base, look.wash, 0.85 * look.alpha);
    if (scene.accent && look.dark) {
        tint = mix(tint, *scene.accent, 0.85 * glowStrength);
    }

    look.fill = warmWhite;
    if (scene.accent) {
        // Any accent gives the dots a swatch, but the text takes it only for the cover and vivid
        // choices; otherwise the fill stays warm white.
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
    // A contrast ratio below 3 asks for a halo. It is measured for warm white, not for the chosen
    // fill; with 0.88 for the white, the limit is a background of 0.26.
    look.halo = (std::max(white, behind) + 0.05) / (std::min(white, behind) + 0.05) < 3;
    return look;
}

void animateColours(LayerNode& layer, const QList<QColor>& colours, double seconds,
                                                 double now, const Rate& rate)
{
    const QList<QColor> shown = presentedValues(layer, now).gradientColours;
    layer.model.gradientColours = colours;
    // Stops can only be blended in pairs, so a layer showing a different number of colours, such
    // as none yet, takes the new ones at once.
    if (seconds > 0 && shown.size() == colours.size()) {
        layer.addAnimation(QStringLiteral("colors"), timed(Animation::colours(shown, colours), now,
                                                           std::max(seconds, 0.001), TimingCurve::easeInEaseOut(), rate));
    }
}

// Starts from 0 whatever the layer shows, unlike fadeTo(), so it suits a layer that was hidden.
void fadeIn(LayerNode& layer, double seconds, double now)
{
    layer.model.opacity = 1;
    if (seconds > 0) {
        layer.addAnimation(QStringLiteral("opacity"), basic(LayerProperty::opacity, 0, 1, now, std::max(seconds, 0.001),
                                                            TimingCurve::easeInEaseOut()));
    }
}

void fadeTo(LayerNode& layer, double target, double seconds, double now)
{
    // Falls back to the model opacity when there is no presented value, so it has to run before
    // the model is set to the target.
    const double shown = presented(layer, u"opacity", now).value_or(layer.model.opacity);
    layer.model.opacity = target;
    layer.addAnimation(QStringLiteral("opacity"),
                       basic(LayerProperty::opacity, shown, target, now, seconds, TimingCurve::easeInEaseOut()));
}

void paintBackdrop(const DesktopLyricsCinemaLayers& layers, const Look& look,
                   const std::optional<DesktopLyricsColour>& accent, bool glowWasOn, bool crossfade, double now)
{
    const double seconds = crossfade ? lookSeconds : 0;
    animateColours(*layers.scrim, washStops(look.wash, look.alpha), seconds, now, Rate::standard());
    if (look.dark && accent) {
        // A glow that was off takes its colours at once and fades in by opacity; blending the
        // colours too would let the previous accent show through.
        const bool wasOff = !glowWasOn;
        animateColours(*layers.glow, washStops(*accent, glowStrength), wasOff ? 0 : seconds, now,
                       Rate::standard());
        if (wasOff) {
            fadeIn(*layers.glow, seconds, now);
        }
    } else if (glowWasOn) {
        // A glow going out keeps its colours and leaves by opacity alone, from the level it shows
        // now.
        const double shown = presented(*layers.glow, u"opacity", now).value_or(layers.glow->model.opacity);
        layers.glow->model.opacity = 0;
        layers.glow->addAnimation(QStringLiteral("opacity"),
                                   basic(LayerProperty::opacity, shown, 0, now, crossfade ? lookSeconds : 0.001,
                                         TimingCurve::easeInEaseOut()));
    }
    // The dots change colour without a crossfade, and use warm white when the scene yields no
    // swatch.
    for (const LayerPtr& dot : layers.dots) {
        dot->backgroundColour = drawn(look.swatch.value_or(warmWhite));
    }
}

} // namespace larkspin::DesktopLyricsCinemaLook
