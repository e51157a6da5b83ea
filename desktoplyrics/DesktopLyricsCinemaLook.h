#pragma once

#include "desktoplyrics/DesktopLyricsCinemaMotion.h"
#include "desktoplyrics/DesktopLyricsColour.h"
#include "desktoplyrics/DesktopLyricsScene.h"
#include "desktoplyrics/LayerNode.h"

#include <QColor>
#include <QList>

#include <optional>

// The stage's colours, chosen against what lies behind it: a dark wash, a
// glow of the cover's accent on dark wallpapers, a text fill readable on the
// estimated background and a halo where contrast is low; and how the
// layers that carry them change, from what they show.
namespace larkspin {
struct DesktopLyricsCinemaLayers;
}

namespace larkspin::DesktopLyricsCinemaLook {

inline constexpr double glowStrength = 0.26;
// A change of look crossfades this long.
inline constexpr double lookSeconds = 0.6;

// What a scene's look inputs come to.
struct Look {
    double alpha = 0.2; // of the wash
    bool dark = false;  // the wallpaper: an accent glows on it
    DesktopLyricsColour wash;
    DesktopLyricsColour fill;
    std::optional<DesktopLyricsColour> swatch; // the dots' colour
    bool halo = false;
};

Look lookOf(const DesktopLyricsScene& scene);

// A radial wash of colour at alpha, fading out over its four stops.
QList<QColor> washStops(const DesktopLyricsColour& colour, double alpha);

// Sets the gradient's colours, crossfading from those shown when seconds > 0.
void animateColours(LayerNode& layer, const QList<QColor>& colours, double seconds, double now,
                    const DesktopLyricsCinema::FrameRate& rate);
// Opacity 1, faded in from 0 when seconds > 0.
void fadeIn(LayerNode& layer, double seconds, double now);
// The wash behind the text, the glow of the accent on a dark wallpaper
// (faded in when it was off, out when it goes) and the dots' colour;
// crossfaded when asked.
void paintBackdrop(const DesktopLyricsCinemaLayers& layers, const Look& look,
                   const std::optional<DesktopLyricsColour>& accent, bool glowWasOn, bool crossfade, double now);
// Opacity to target, eased from the opacity shown now.
void fadeTo(LayerNode& layer, double target, double seconds, double now);

} // namespace larkspin::DesktopLyricsCinemaLook
