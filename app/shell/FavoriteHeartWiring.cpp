/*
 * Builds the panel's FavoriteHeart and connects what keeps it current: a change of the player
 * model's inputs refreshes it, and the panel becoming visible makes it ask the sources again.
 * heart() returns null until build has run, and the player and panel state must outlive the heart,
 * whose callbacks refer to them.
 */
#include "app/shell/FavoriteHeartWiring.h"

#include "library/HeartBridge.h"
#include "scrobbling/LastFMService.h"
#include "ui/chrome/PanelState.h"
#include "ui/panel/FavoriteHeart.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelPresentationPolicy.h"

namespace larkspin {

FavoriteHeartWiring::FavoriteHeartWiring() = default;
FavoriteHeartWiring::~FavoriteHeartWiring() = default;

void FavoriteHeartWiring::build(Services s)
{
    // Bound to the model itself, so the lambdas that capture it stay valid after the parameter s
    // is gone.
    MiniPlayerModel& player = s.player;
    FavoriteHeart::Services services{
        .nowPlaying = s.nowPlaying,
        .settings = s.settings,
        .favorites = s.favorites,
        .bridge = s.bridge,
        .sources = std::move(s.sources),
        .activeTrack = [&player] { return PanelPresentationPolicy::activeTrack(player.inputs()); },
        .spooky = [&player] { return player.spooky(); },
        .love = [lastfm = std::move(s.lastfm)](const QString& artist, const QString& track, bool loved) {
            lastfm().setLoved(artist, track, loved);
        },
        // No haptic trackpad feedback for applications on this desktop.
        .hapticFeedback = {},
    };
    favoriteHeart_ = std::make_unique<FavoriteHeart>(std::move(services));
    FavoriteHeart* heart = favoriteHeart_.get();
    QObject::connect(&player, &MiniPlayerModel::inputsChanged, heart, &FavoriteHeart::refresh);
    // The heart is the receiver, so both connections end when it is destroyed.
    QObject::connect(&s.panelState, &PanelState::isPanelVisibleChanged, heart, [heart, &panel = s.panelState] {
        if (panel.isPanelVisible()) {
            heart->reask();
        }
    });
}

} // namespace larkspin
