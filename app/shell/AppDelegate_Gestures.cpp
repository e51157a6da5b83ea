/*
 * Starts the gesture wiring once, handing it the long-lived objects by reference and the panel's
 * window, the player model and the drivers as lookups.
 */
#include "app/shell/AppDelegate.h"

#include "app/shell/GestureWiring.h"
#include "app/shell/PlaybackWiring.h"
#include "ui/chrome/FloatingPanel.h"

namespace larkspin {

void AppDelegate::startGestures()
{
    if (gestures_) {
        return;
    }
    // The player model is none until the panel is first built, so a lookup lets gestures start
    // before that.
    gestures_ = std::make_unique<GestureWiring>(GestureWiring::Services{
        .clock = *clock_,
        .settings = *settingsStore_,
        .panelState = *panelState_,
        .panelWindow = [this]() -> QWindow* { return panel_->window(); },
        .player = [this] { return playerModel(); },
        .nowPlaying = [this]() -> NowPlayingService& { return playback_->nowPlaying(); },
        .youtube = [this] { return playback_->youtubeDriver(); },
        .extras = [this] { return &playbackExtras(); },
        .log = logWhileAlive(),
    });
    gestures_->start();
}

} // namespace larkspin
