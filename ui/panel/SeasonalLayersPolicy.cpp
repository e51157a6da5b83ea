/*
 * Works out the seasonal decorations as plain lists of placements. panelPlan() picks the plan, the
 * shown functions decide whether a layer appears at all, and backLayer() and frontLayer() turn the
 * plan's flags into kinds, frames and arguments. Nothing is kept between calls, so equal inputs
 * give equal lists, and Placement's comparison can tell whether a layer changed. Each piece is
 * built by place(), which keeps widths and heights from going negative in a panel too small for
 * it.
 */
#include "ui/panel/SeasonalLayersPolicy.h"

#include <algorithm>

namespace larkspin::SeasonalLayersPolicy {

namespace {

// A size that is not a positive number (NaN included) is 0.
double clampedSize(double value)
{
    // A comparison with NaN is false, so NaN takes the 0 branch here; std::max(value, 0.0) would
    // hand the NaN back.
    return value > 0 ? value : 0;
}

Placement place(const char* kind, double x, double y, double w, double h, QVariantMap args)
{
    // Only the size is clamped. The position passes through as given, since some pieces start
    // outside the layer on purpose, such as the burst at x = -64.
    return { QString::fromLatin1(kind), QRectF(x, y, clampedSize(w), clampedSize(h)), std::move(args) };
}

QVariantMap burst(int rays, int seed, double restingOpacity)
{
    return { { QStringLiteral("rays"), rays },
             { QStringLiteral("seed"), seed },
             { QStringLiteral("restingOpacity"), restingOpacity },
             { QStringLiteral("peakOpacity"), 1.0 },
             { QStringLiteral("bloomsOnAppear"), false } };
}

QVariantMap confetti(int count, int seed)
{
    return { { QStringLiteral("count"), count },
             { QStringLiteral("seed"), seed },
             { QStringLiteral("pieceScale"), 0.8 },
             { QStringLiteral("speed"), 9.0 },
             { QStringLiteral("opacity"), 1.0 } };
}

QVariantMap snow(int count, int seed, double strength, const std::optional<QRectF>& avoid)
{
    // The "avoid" key is present either way, as an empty list when there is nothing to keep clear
    // of.
    return { { QStringLiteral("count"), count },
             { QStringLiteral("seed"), seed },
             { QStringLiteral("strength"), strength },
             { QStringLiteral("avoid"), avoid ? QVariantList{ *avoid } : QVariantList() } };
}

} // namespace

SeasonalPolicy::Surface surface(PlayerLayout layout)
{
    switch (layout) {
    case PlayerLayout::compact:
        return SeasonalPolicy::Surface::compact;
    case PlayerLayout::artwork:
        return SeasonalPolicy::Surface::artwork;
    case PlayerLayout::popover:
        return SeasonalPolicy::Surface::popover;
    }
    // Reached only by a value outside the three layouts; it falls back to the compact surface.
    return SeasonalPolicy::Surface::compact;
}

std::optional<SeasonalPolicy::Plan> panelPlan(const PanelInputs& in, bool reduceMotion)
{
    // Outside the player mode there is no plan, and both layer tests, the header gap and running()
    // then answer false, because each checks the plan first.
    if (in.mode != PanelState::Mode::player) {
        return std::nullopt;
    }
    return SeasonalPolicy::plan(in.winterSeason, surface(in.layout), reduceMotion);
}

bool backLayerShown(const std::optional<SeasonalPolicy::Plan>& plan, PlayerLayout layout, bool searchPaneOpen)
{
    return plan && layout != PlayerLayout::artwork && !searchPaneOpen;
}

bool frontLayerShown(const std::optional<SeasonalPolicy::Plan>& plan, bool searchPaneOpen, bool artworkLyricsMode)
{
    return plan && !searchPaneOpen && !artworkLyricsMode;
}

std::vector<Placement> backLayer(const SeasonalPolicy::Plan& plan, PlayerLayout layout, double width, double height)
{
    const double w = clampedSize(width);
    const double h = clampedSize(height);
    const bool compact = layout == PlayerLayout::compact;
    std::vector<Placement> out;
    if (plan.snow) {
        // The avoided rectangle leaves a margin of 24 at each side and 34 at the top: in a layer
        // 300 wide it spans x 24 to 276. Its height is the full h although it starts at 34, so it
        // reaches past the bottom edge and leaves no free strip there. At a width of 48 or less it
        // has no width.
        out.push_back(place("snowField", 0, 0, w, h, snow(46, 34, 1.5, QRectF(24, 34, clampedSize(w - 48), h))));
    }
    if (plan.fireworks) {
        // The burst is placed by its centre, so half its size is taken off to get the corner. In
        // the compact layout 110 around (16, 22) starts at (-39, -33), which puts part of it
        // beyond the layer's top left corner.
        const double s = compact ? 110 : 140;
        const QPointF centre = compact ? QPointF(16, 22) : QPointF(18, 150);
        out.push_back(place("goldBurst", centre.x() - s / 2, centre.y() - s / 2, s, s, burst(20, compact ? 5 : 11, 0.55)));
    }
    // The left column is the popover's alone, while the right one below comes with any confetti
    // plan. It starts at 44 and is h - 90 high, so it stops 46 above the bottom; a layer lower
    // than 90 gives it no height.
    if (plan.confetti && layout == PlayerLayout::popover) {
        out.push_back(place("confettiTrickle", 1, 44, 12, h - 90, confetti(6, 42)));
    }
    if (plan.confetti) {
        out.push_back(place("confettiTrickle", w - 11, 30, 10, h - 60, confetti(6, 43)));
    }
    return out;
}

// Without controls a layer 300 wide puts the cluster at x = 80, ending at 180. With controls at
// 150 the limit is 144, so it slides to 44 and keeps its width of 100. With controls at 100 the
// limit is 94: sliding stops at the rim inset of 25 and the width shrinks to 69. Controls further
// left than the inset leave a width of 0.
QRectF baubleFrame(double width, std::optional<double> controlsLeft)
{
    const double w = clampedSize(width);
    double x = (w - 100) / 2 - 20;
    double clusterWidth = 100;
    if (controlsLeft) {
        // A cluster over the speed or the pin button would hide it and
        // catch the eye where the hand goes; it hangs left of them instead.
        const double limit = *controlsLeft - controlsGap;
        if (x + clusterWidth > limit) {
            x = std::max(rimInset, limit - clusterWidth);
            clusterWidth = clampedSize(std::min(clusterWidth, limit - x));
        }
    }
    return QRectF(x, 0, clusterWidth, 34);
}

std::vector<Placement> frontLayer(const SeasonalPolicy::Plan& plan, PlayerLayout layout, double width,
                                  std::optional<double> controlsLeft)
{
    const double w = clampedSize(width);
    const bool artwork = layout == PlayerLayout::artwork;
    std::vector<Placement> out;
    if (plan.snow && artwork) {
        QVariantMap args = snow(16, 12, 1.1, std::nullopt);
        // The field fades out towards its bottom edge.
        args.insert(QStringLiteral("fadesDown"), true);
        out.push_back(place("snowField", 0, 0, w, 58, std::move(args)));
    }
    if (plan.fireworks && artwork) {
        out.push_back(place("goldBurst", -64, 40, 130, 130, burst(20, 3, 0.4)));
    }
    if (plan.confetti && artwork) {
        out.push_back(place("confettiTrickle", 3, 40, 14, 170, confetti(5, 42)));
        out.push_back(place("confettiTrickle", w - 17, 40, 14, 170, confetti(5, 43)));
    }
    // The one piece here that does not depend on the artwork layout. It starts 25 in and is w - 50
    // wide, so both ends stay 25 from the edges; only its seed differs by layout.
    if (plan.rimLights) {
        out.push_back(place("fairyLights", 25, 0, w - 50, 14,
                            { { QStringLiteral("spacing"), 28.0 },
                              { QStringLiteral("sag"), 3.0 },
                              { QStringLiteral("bulbScale"), 1.1 },
                              { QStringLiteral("seed"), artwork ? 5 : 13 } }));
    }
    if (plan.baubles && artwork) {
        const QRectF frame = baubleFrame(w, controlsLeft);
        out.push_back(place("baubleCluster", frame.x(), frame.y(), frame.width(), frame.height(),
                            { { QStringLiteral("maxDrop"), 34.0 }, { QStringLiteral("baubleScale"), 0.9 } }));
    }
    // In a layer 300 wide this burst spans 115 to 145, ending 5 left of the centre. Other layouts
    // get no burst from this list; headerGapShown() answers for the header's gap.
    if (plan.headerBurst && artwork) {
        out.push_back(place("goldBurst", w / 2 - 35, 10, 30, 30, burst(12, 12, 0.95)));
    }
    return out;
}

bool headerGapShown(const std::optional<SeasonalPolicy::Plan>& plan)
{
    return plan && plan->headerBurst && !plan->baubles;
}

bool headerBurstFits(double gapWidth)
{
    return gapWidth >= 44;
}

bool running(const std::optional<SeasonalPolicy::Plan>& plan, bool panelVisible)
{
    return plan && plan->animates && panelVisible;
}

} // namespace larkspin::SeasonalLayersPolicy
