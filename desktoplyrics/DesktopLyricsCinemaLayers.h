#pragma once

#include "desktoplyrics/DesktopLyricsLayout.h"
#include "desktoplyrics/LayerNode.h"

#include <QMatrix4x4>

#include <array>
#include <optional>

namespace larkspin {

// The stage's standing layers, root first: the whole stage's presence, the
// expiry's hold, the wash and glow behind the text, the dim over the lines,
// and the stack that holds the line containers and the three waiting dots.
struct DesktopLyricsCinemaLayers {
    LayerPtr root;
    LayerPtr presence;
    LayerPtr expiry;
    LayerPtr scrim;
    LayerPtr glow;
    LayerPtr dim;
    LayerPtr stack;
    std::array<LayerPtr, 3> dots;

    // The tree, with nothing shown yet.
    static DesktopLyricsCinemaLayers make();

    // Sizes and places the standing layers for a stage; `plane` is the
    // stack's depth perspective.
    void layOut(const DesktopLyricsLayout::Metrics& metrics, double scale, const QMatrix4x4& plane) const;

    // The stack's perspective when the depth look is on: the lines seen from
    // 900 points (at the stage's design scale) in front of the current
    // line's centre; the identity otherwise or without metrics.
    static QMatrix4x4 depthPlane(const std::optional<DesktopLyricsLayout::Metrics>& metrics, bool depthOn);
};

} // namespace larkspin
