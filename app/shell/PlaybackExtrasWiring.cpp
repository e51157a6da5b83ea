#include "app/shell/PlaybackExtrasWiring.h"

#include "nowplaying/extras/DesktopAppExtras.h"
#include "nowplaying/extras/EnginePlaybackExtras.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "nowplaying/extras/YouTubeTabExtras.h"
#include "platform/standin/StandinMusicAppVolume.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

PlaybackExtrasWiring::PlaybackExtrasWiring(Services services)
    : music_(std::make_unique<StandinMusicAppVolume>())
{
    PlaybackExtrasController::Backends backends;
    backends.emplace(PlaybackSource::youtube, std::make_unique<YouTubeTabExtras>(std::move(services.youtube)));
    backends.emplace(PlaybackSource::music, std::make_unique<MusicAppExtras>(*music_));
    backends.emplace(PlaybackSource::spotify, std::make_unique<SpotifyAppExtras>(std::move(services.spotify)));
    auto subsonic = std::make_unique<EnginePlaybackExtras>();
    subsonic_ = subsonic.get();
    backends.emplace(PlaybackSource::subsonic, std::move(subsonic));
    auto localFiles = std::make_unique<EnginePlaybackExtras>();
    localFiles_ = localFiles.get();
    backends.emplace(PlaybackSource::localFiles, std::move(localFiles));
    controller_ = std::make_unique<PlaybackExtrasController>(services.defaults, std::move(backends));
}

PlaybackExtrasWiring::~PlaybackExtrasWiring() = default;

void PlaybackExtrasWiring::attach(SubsonicStore& store)
{
    subsonic_->attach(store.player().playbackEngine(), store);
}

void PlaybackExtrasWiring::attach(LocalFilesStore& store)
{
    localFiles_->attach(store.player().playbackEngine(), store);
}

void PlaybackExtrasWiring::followYouTube(YouTubeController& youtube)
{
    PlaybackExtrasController* extras = controller_.get();
    youtube.subscribeToState(extras, [extras](const YouTubeTabState& state) { extras->ingestYouTubeState(state); });
}

} // namespace larkspin
