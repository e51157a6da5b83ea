/*
 * Answers the player view's questions from the values passed in, without keeping any state. Most
 * readers combine settings, layout and the source's profile; the two time functions guard against
 * lengths and positions that are not finite before they do arithmetic on them.
 */
#include "ui/panel/PlayerViewPolicy.h"

#include "sources/profile/SourceProfile.h"

#include <algorithm>
#include <cmath>

namespace larkspin::PlayerViewPolicy {

QString toString(GlassPlacement placement)
{
    switch (placement) {
    case GlassPlacement::none:
        return QStringLiteral("none");
    case GlassPlacement::afterSpeed:
        return QStringLiteral("afterSpeed");
    case GlassPlacement::inPlaceOfSpeed:
        return QStringLiteral("inPlaceOfSpeed");
    case GlassPlacement::afterSource:
        return QStringLiteral("afterSource");
    }
    return QStringLiteral("none");
}

bool searchPaneShowing(const PanelInputs& in)
{
    return in.hasSearchModel && in.searchPaneOpen && in.mode == PanelState::Mode::player && in.quickSearchEnabled
        && (in.layout == PlayerLayout::artwork || in.layout == PlayerLayout::popover);
}

GlassPlacement searchGlassPlacement(PlayerLayout layout, bool quickSearchEnabled, bool showSpeedControl,
                                    PlaybackSource source)
{
    if (layout == PlayerLayout::compact || !quickSearchEnabled) {
        return GlassPlacement::none;
    }
    // The glass follows the speed button only where that button really shows: the setting must be
    // on and the source must support speed.
    if (showSpeedControl && profileOf(source).speedControl) {
        return GlassPlacement::afterSpeed;
    }
    return layout == PlayerLayout::artwork ? GlassPlacement::inPlaceOfSpeed : GlassPlacement::afterSource;
}

bool hasPlaylistContext(const PanelInputs& in)
{
    return profileOf(in.selectedSource).playlistsInPanel && in.activePlaylistId.has_value();
}

std::optional<double> interpolatedRemaining(const PlayerState& display, std::int64_t nowMs)
{
    // Written as !(duration > 0) so that a NaN length is turned away along with 0 and negatives.
    if (display.state != QLatin1String("playing") || !(display.duration > 0) || !std::isfinite(display.duration)) {
        return std::nullopt;
    }
    const double elapsed = (double(nowMs) - double(display.updated)) / 1000.0;
    const double rate = std::isfinite(display.rate) && display.rate > 0 ? display.rate : 1.0;
    // At position 100, stamped 5 s ago at rate 1.5, only 3 s count: 100 + 4.5 = 104.5, so a 200 s
    // song has 95.5 left. A stamp ahead of the clock leaves the position as it is.
    const double estimated = elapsed < 0 ? display.position : display.position + std::min(elapsed, 3.0) * rate;
    if (!std::isfinite(estimated)) {
        return std::nullopt;
    }
    // The cap at the length keeps the result from going below 0.
    return display.duration - std::min(estimated, display.duration);
}

bool takesPositionTick(double shown, double ticked, double duration)
{
    if (!std::isfinite(shown) || !std::isfinite(ticked)) {
        return shown != ticked;
    }
    // From 200.2 to 200.5 the whole second stays 200, but in a song of 200.5 s the tick is taken
    // so that the bar reaches its end.
    if (duration > 0 && ticked >= duration && shown < duration) {
        return true;
    }
    return std::floor(std::max(shown, 0.0)) != std::floor(std::max(ticked, 0.0));
}

ContentPadding contentPadding(PlayerLayout layout)
{
    switch (layout) {
    case PlayerLayout::compact:
        return {11, 12, 10};
    case PlayerLayout::artwork:
        return {0, 0, 0};
    case PlayerLayout::popover:
        return {14, 8, 8};
    }
    return {};
}

} // namespace larkspin::PlayerViewPolicy
