#pragma once

#include "core/PlaybackSource.h"
#include "ui/panel/FavoriteHeart.h"

#include <functional>
#include <map>
#include <memory>

namespace larkspin {

class FavoritesStore;
class HeartBridge;
class LastFMService;
class MiniPlayerModel;
class NowPlayingService;
class PanelState;
class SettingsStore;

// The heart the panel shows and the notch follows, over each source's way of
// telling and changing whether its song is a favourite, with the Last.fm love
// of every click. Main thread.
class FavoriteHeartWiring {
public:
    struct Services {
        NowPlayingService& nowPlaying;
        SettingsStore& settings;
        FavoritesStore& favorites;
        // Each source's way of telling and changing whether its song is a
        // favourite; a source without shows no heart.
        std::map<PlaybackSource, SourceHeart> sources;
        // Made on the first click.
        std::function<LastFMService&()> lastfm;
        // The player view's model: the playlist item in play and the season.
        MiniPlayerModel& player;
        // The sources are asked again each time the panel comes on screen.
        PanelState& panelState;
        // The process's one bridge, which the notch reads.
        HeartBridge& bridge;
    };

    FavoriteHeartWiring();
    ~FavoriteHeartWiring();

    void build(Services services);
    FavoriteHeart* heart() const { return favoriteHeart_.get(); }

private:
    std::unique_ptr<FavoriteHeart> favoriteHeart_;
};

} // namespace larkspin
