#pragma once

#include "settings/PlayerLayout.h"
#include "ui/panel/PanelInputs.h"
#include "ui/chrome/SeasonalPolicy.h"

#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

// Where the panel's seasonal decorations sit: the back layer behind the
// page, the front layer over it and the burst in the popover header's gap,
// all from the panel's plan, its layout and the layer's size. Pure; any
// thread.
namespace larkspin::SeasonalLayersPolicy {

// One decoration of a layer: its kind ("snowField", "goldBurst",
// "confettiTrickle", "fairyLights", "baubleCluster"), its frame in the
// layer (top-left origin, y down; sizes never negative) and its arguments
// by the decoration's property names (their QML names: "pieceScale",
// "baubleScale"; "avoid" a list of rectangles; "fadesDown" for a field that
// fades out towards its bottom). A field that fills the layer has the
// layer's own rectangle as frame.
struct Placement {
    QString kind;
    QRectF frame;
    QVariantMap args;

    bool operator==(const Placement&) const = default;
};

// The surface of a panel layout, in the same order.
SeasonalPolicy::Surface surface(PlayerLayout layout);

// The panel's plan: only in the player mode, for today's winter season and
// the current layout.
std::optional<SeasonalPolicy::Plan> panelPlan(const PanelInputs& in, bool reduceMotion);

// The back layer: only outside the artwork layout, with the search pane closed.
bool backLayerShown(const std::optional<SeasonalPolicy::Plan>& plan, PlayerLayout layout, bool searchPaneOpen);
// The front layer: with the search pane closed and no lyrics over the artwork.
bool frontLayerShown(const std::optional<SeasonalPolicy::Plan>& plan, bool searchPaneOpen, bool artworkLyricsMode);

std::vector<Placement> backLayer(const SeasonalPolicy::Plan& plan, PlayerLayout layout, double width, double height);
// Its pieces hang from the top, so only the width matters, and where the
// controls that sit along the top edge begin (`controlsLeft`, in the layer;
// none: no such controls): the baubles keep clear of them.
std::vector<Placement> frontLayer(const SeasonalPolicy::Plan& plan, PlayerLayout layout, double width,
                                  std::optional<double> controlsLeft = std::nullopt);

// The baubles' frame in a layer `width` wide: 100 × 34, 20 left of the
// centre, moved left and if need be narrowed so that it ends `controlsGap`
// before `controlsLeft`, never starting left of the rim's inset.
QRectF baubleFrame(double width, std::optional<double> controlsLeft);
inline constexpr double controlsGap = 6;
inline constexpr double rimInset = 25;

// The header gap holds the burst when the plan has one and no baubles
// (which take the gap instead), and only when the gap is at least 44 wide.
bool headerGapShown(const std::optional<SeasonalPolicy::Plan>& plan);
bool headerBurstFits(double gapWidth);

// Every decoration moves only while the plan animates and the panel shows.
bool running(const std::optional<SeasonalPolicy::Plan>& plan, bool panelVisible);

} // namespace larkspin::SeasonalLayersPolicy
