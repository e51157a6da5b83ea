#include "app/shell/FavoriteHeartWiring.h"

#include "library/HeartBridge.h"
#include "platform/standin/StandinMusicLovedFlags.h"
#include "scrobbling/LastFMService.h"
#include "ui/chrome/PanelState.h"
#include "ui/panel/FavoriteHeart.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/MusicLovedCache.h"
#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/SourceHearts.h"

namespace larkspin {

FavoriteHeartWiring::FavoriteHeartWiring() = default;
FavoriteHeartWiring::~FavoriteHeartWiring() = default;

void FavoriteHeartWiring::build(Services s)
{
    musicLovedFlags_ = std::make_unique<StandinMusicLovedFlags>();
    musicLoved_ = std::make_unique<MusicLovedCache>(*musicLovedFlags_);
    MiniPlayerModel& player = s.player;
    FavoriteHeart::Services services{
        .nowPlaying = s.nowPlaying,
        .settings = s.settings,
        .favorites = s.favorites,
        .bridge = s.bridge,
        .sources = {},
        .activeTrack = [&player] { return PanelPresentationPolicy::activeTrack(player.inputs()); },
        .spooky = [&player] { return player.spooky(); },
        .love = [lastfm = std::move(s.lastfm)](const QString& artist, const QString& track, bool loved) {
            lastfm().setLoved(artist, track, loved);
        },
        // No haptic trackpad feedback for applications on this desktop.
        .hapticFeedback = {},
    };
    services.sources[PlaybackSource::youtube] = SourceHearts::youtube(s.favorites);
    services.sources[PlaybackSource::music] = SourceHearts::music(s.favorites, *musicLoved_);
    services.sources[PlaybackSource::spotify] = SourceHearts::spotify(s.favorites, &s.spotifyLibrary);
    services.sources[PlaybackSource::localFiles] = SourceHearts::localFiles(s.favorites, s.localFiles);
    if (s.subsonic) {
        services.sources[PlaybackSource::subsonic] = SourceHearts::subsonic(*s.subsonic);
    }
    favoriteHeart_ = std::make_unique<FavoriteHeart>(std::move(services));
    FavoriteHeart* heart = favoriteHeart_.get();
    QObject::connect(&player, &MiniPlayerModel::inputsChanged, heart, &FavoriteHeart::refresh);
    QObject::connect(&s.panelState, &PanelState::isPanelVisibleChanged, heart, [heart, &panel = s.panelState] {
        if (panel.isPanelVisible()) {
            heart->reask();
        }
    });
}

} // namespace larkspin
