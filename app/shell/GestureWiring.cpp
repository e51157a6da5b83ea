/*
 * Builds the trackpad service from callbacks that ask for the window, player and settings at the
 * moment of a gesture, which lets it start before the panel exists. Swipes go to the player's
 * transport or, without a player, to NowPlayingService. For a volume slide, volumeBase gives the
 * starting level or refuses, and onVolumeChange sends new levels to the chosen source.
 */
#include "app/shell/GestureWiring.h"

#include "app/shell/GestureWindowPolicy.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "platform/standin/StandinFeedback.h"
#include "settings/SettingsStore.h"
#include "ui/chrome/PanelState.h"
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelTransport.h"

#include <algorithm>

namespace larkspin {

GestureWiring::GestureWiring(Services services)
    : s_(std::move(services))
    , haptics_(std::make_unique<StandinHapticFeedback>())
{
    // Refers to the member, since the constructor's parameter has been moved from. The service is
    // declared after s_ and so is destroyed before the data its callbacks read.
    Services& s = s_;
    const auto step = [&s](PlayerAction action) {
        if (MiniPlayerModel* player = s.player()) {
            action == PlayerAction::next ? player->transport().next() : player->transport().previous();
        } else {
            s.nowPlaying().send(action);
        }
    };
    service_ = std::make_unique<TrackpadGestureService>(
        s.clock,
        TrackpadGestureService::Callbacks{
            .isGestureWindow =
                [&s](QWindow* window) {
                    // The notch is asked first, so an open search pane in the panel does not stop
                    // gestures over the notch.
                    if (s.isNotchWindow && s.isNotchWindow(window)) {
                        return true;
                    }
                    return GestureWindowPolicy::isGestureWindow(window == s.panelWindow(),
                                                                s.panelState.searchPaneOpen());
                },
            .isEnabled = [&s] { return s.settings.trackpadGesturesEnabled(); },
            .onNext = [step] { step(PlayerAction::next); },
            .onPrevious = [step] { step(PlayerAction::prev); },
            .volumeBase = [&s](QWindow* window) -> std::optional<double> {
                // The page check applies to the panel's window alone; a slide over another
                // accepted window goes straight to the extras. An empty result means there is no
                // level to start from.
                if (window == s.panelWindow()
                    && !GestureWindowPolicy::panelAllowsVolumeSlide(s.panelState.mode(),
                                                                    s.panelState.artworkLyricsOpen(),
                                                                    s.panelState.searchPaneOpen())) {
                    return std::nullopt;
                }
                PlaybackExtrasController* extras = s.extras();
                if (!extras)
                    return std::nullopt;
                return extras->slideStartLevel(s.settings.playbackSource(), s.chosenPlayerConnected());
            },
            .onVolumeChange =
                [&s](double level) {
                    // Levels past either end are held to the range: 1.07 is sent as 1.0 and -0.2
                    // as 0.0.
                    if (PlaybackExtrasController* extras = s.extras())
                        extras->slideVolume(std::clamp(level, 0.0, 1.0), s.settings.playbackSource());
                },
        },
        Haptics{[&s] { return s.settings.hapticsEnabled(); }, haptics_.get()}, s.log);
}

GestureWiring::~GestureWiring() = default;

void GestureWiring::start()
{
    service_->start();
}

} // namespace larkspin
