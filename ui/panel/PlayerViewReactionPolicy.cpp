#include "ui/panel/PlayerViewReactionPolicy.h"

#include "ui/panel/CompactLayoutPolicy.h"
#include "ui/panel/PlayerViewPolicy.h"

namespace larkspin::PlayerViewReactionPolicy {

namespace {

bool settledPlayState(const QString& state)
{
    return state == QLatin1String("playing") || state == QLatin1String("paused");
}

// A new cover: the hint may show, and the larger cover follows what the new
// one allows. The wish itself stays; only the shown size moves.
void followCover(const PanelInputs& after, bool wantsArtExpanded, Reaction& r)
{
    r.offerExpandHint = true;
    const bool canExpand = CompactLayoutPolicy::canExpandArt(after);
    const bool expanded = r.artExpanded.value_or(after.isArtExpanded);
    if (!canExpand && expanded && !wantsArtExpanded) {
        r.nextTurnArtExpanded = false;
    } else if (canExpand && wantsArtExpanded && !expanded && after.mode == PanelState::Mode::player) {
        r.nextTurnArtExpanded = true;
        ++r.nextTurnLayoutRevisions;
    }
}

} // namespace

Reaction react(const PanelInputs& before, const PanelInputs& after, bool wantsArtExpanded)
{
    Reaction r;
    if (after.layout != before.layout) {
        // The artwork layout has no larger cover; the others bring the wish
        // back where the cover can grow.
        if (after.layout == PlayerLayout::artwork) {
            r.artExpanded = false;
        } else if (after.mode == PanelState::Mode::player) {
            r.artExpanded = wantsArtExpanded && CompactLayoutPolicy::canExpandArt(after);
        }
    }
    if (after.display.artURL != before.display.artURL) {
        followCover(after, wantsArtExpanded, r);
    }
    if (after.display.state != before.display.state && settledPlayState(after.display.state)) {
        r.nextTurnEndLocalLoading = true;
    }
    // The ad takes over the seek bar; a drag begun on the song would seek the ad.
    if (after.selectedFacts().adPlaying && !before.sources[after.selectedSource].adPlaying) {
        r.clearSeekDrag = true;
    }
    if (before.isArtExpanded && !after.isArtExpanded) {
        r.nextTurnEndLocalLoading = true;
    }
    // The library page stays for a source with lists of its own to show (the
    // panel re-fits to them); for any other the panel returns to the player.
    if (after.selectedSource != before.selectedSource && after.mode == PanelState::Mode::playlist) {
        if (PlayerViewPolicy::hasPlaylistContext(after)) {
            ++r.nextTurnLayoutRevisions;
        } else {
            r.nextTurnShowPlayer = true;
        }
    }
    if (before.quickSearchEnabled && !after.quickSearchEnabled && after.searchPaneOpen) {
        r.closeSearchPane = true;
    }
    return r;
}

} // namespace larkspin::PlayerViewReactionPolicy
