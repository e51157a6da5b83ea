#include "app/shell/FavoriteHeartWiring.h"

#include "library/HeartBridge.h"
#include "ui/panel/FavoriteHeart.h"
#include "ui/panel/SourceHearts.h"

namespace larkspin {

FavoriteHeartWiring::FavoriteHeartWiring() = default;
FavoriteHeartWiring::~FavoriteHeartWiring() = default;

void FavoriteHeartWiring::build(Services s)
{
    heartBridge_ = std::make_unique<HeartBridge>();
    FavoriteHeart::Services services{s.nowPlaying, s.settings, s.favorites, *heartBridge_, {}};
    services.sources[PlaybackSource::youtube] = SourceHearts::youtube(s.favorites);
    services.sources[PlaybackSource::music] = SourceHearts::music(s.favorites);
    services.sources[PlaybackSource::spotify] = SourceHearts::spotify(s.favorites);
    services.sources[PlaybackSource::localFiles] = SourceHearts::localFiles(s.favorites, s.localFiles);
    if (s.subsonic) {
        services.sources[PlaybackSource::subsonic] = SourceHearts::subsonic(*s.subsonic);
    }
    favoriteHeart_ = std::make_unique<FavoriteHeart>(std::move(services));
}

} // namespace larkspin
