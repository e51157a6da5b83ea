#pragma once

#include "ui/panel/PanelInputs.h"

#include <optional>

// What the player view does when a reading of its inputs differs from the one
// before: the art expansion that follows the layout and the cover, the
// one-time expand hint, the seek drag an ad cuts short, the search pane that
// quick search takes along when it goes, and the panel's re-fit, return to
// the player and end of loading that wait for the next turn. Pure.
namespace larkspin::PlayerViewReactionPolicy {

struct Reaction {
    // At once, in this order.
    std::optional<bool> artExpanded;
    bool offerExpandHint = false;
    bool clearSeekDrag = false;
    bool closeSearchPane = false;

    // On the next turn, after the update that caused them, in this order.
    std::optional<bool> nextTurnArtExpanded;
    int nextTurnLayoutRevisions = 0;
    bool nextTurnEndLocalLoading = false;
    bool nextTurnShowPlayer = false;

    bool nextTurn() const
    {
        return nextTurnArtExpanded || nextTurnLayoutRevisions || nextTurnEndLocalLoading || nextTurnShowPlayer;
    }
    bool operator==(const Reaction&) const = default;
};

// `wantsArtExpanded` is the user's remembered wish for the larger cover,
// which the panel state keeps beside the readings.
Reaction react(const PanelInputs& before, const PanelInputs& after, bool wantsArtExpanded);

} // namespace larkspin::PlayerViewReactionPolicy
