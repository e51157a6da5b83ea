/*
 * Compares each new reading of the player model with the last one and carries out what the policy
 * decides. follow() applies the immediate part and puts off the rest to applyNextTurn(). The order
 * of the steps in both matches the order of the fields in Reaction and should stay so.
 */
#include "ui/panel/PlayerViewReactions.h"

#include "core/async/NextTurn.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PlayerViewReactionPolicy.h"

#include <utility>

namespace larkspin {

using PlayerViewReactionPolicy::Reaction;

PlayerViewReactions::PlayerViewReactions(MiniPlayerModel& player, PanelState& panelState, QObject* parent)
    : QObject(parent), player_(player), panelState_(panelState), seen_(player.inputs())
{
    connect(&player_, &MiniPlayerModel::inputsChanged, this, &PlayerViewReactions::follow);
}

void PlayerViewReactions::follow()
{
    // Taken before acting: what the reaction changes comes back at once as
    // the next reading, held against this one.
    const PanelInputs before = std::exchange(seen_, player_.inputs());
    // The reaction is a value worked out in full before the first setter runs, so a nested
    // follow() that replaces seen_ cannot alter the steps still to come here.
    const Reaction reaction = PlayerViewReactionPolicy::react(before, seen_, panelState_.wantsArtExpanded());
    if (reaction.artExpanded) {
        panelState_.setArtExpanded(*reaction.artExpanded);
    }
    if (reaction.offerExpandHint) {
        player_.maybeShowArtworkExpandHint();
    }
    if (reaction.clearSeekDrag) {
        player_.setSeekDragProgress(std::nullopt);
    }
    if (reaction.closeSearchPane) {
        panelState_.setSearchPaneOpen(false);
    }
    if (reaction.nextTurn()) {
        // Captured by copy, since the local is gone when the next turn runs.
        onNextTurn(this, [this, reaction] { applyNextTurn(reaction); });
    }
}

void PlayerViewReactions::applyNextTurn(const Reaction& reaction)
{
    if (reaction.nextTurnArtExpanded) {
        panelState_.setArtExpanded(*reaction.nextTurnArtExpanded);
    }
    if (reaction.nextTurnLayoutRevisions) {
        // Added to the revision as it stands now, so changes made since the reading are kept.
        panelState_.setLayoutRevision(panelState_.layoutRevision() + reaction.nextTurnLayoutRevisions);
    }
    if (reaction.nextTurnEndLocalLoading) {
        panelState_.endLocalLoading();
    }
    if (reaction.nextTurnShowPlayer) {
        panelState_.showPlayer(true);
    }
}

} // namespace larkspin
