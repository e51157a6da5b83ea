#pragma once

#include <QObject>

#include "ui/panel/PanelInputs.h"

namespace larkspin {

class MiniPlayerModel;

namespace PlayerViewReactionPolicy {
struct Reaction;
}

// The player view's reactions to what it shows: every new reading of the
// player model is held against the one before and the differences acted on
// (PlayerViewReactionPolicy); the reading the model starts with is never
// reacted to. What waits for the next turn runs after the update that caused
// it. Main thread; the model and the panel state outlive it.
class PlayerViewReactions : public QObject {
    Q_OBJECT
public:
    PlayerViewReactions(MiniPlayerModel& player, PanelState& panelState, QObject* parent = nullptr);

private:
    void follow();
    void applyNextTurn(const PlayerViewReactionPolicy::Reaction& reaction);

    MiniPlayerModel& player_;
    PanelState& panelState_;
    PanelInputs seen_;
};

} // namespace larkspin
