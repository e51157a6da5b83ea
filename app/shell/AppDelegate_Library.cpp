// Up Next over every source, and the YouTube playlist run fed every
// displayed state.
#include "app/shell/AppDelegate.h"

#include "app/shell/CoordinatorWiring.h"
#include "app/shell/MusicWiring.h"
#include "app/shell/PlaybackWiring.h"
#include "app/shell/QueueWiring.h"
#include "app/shell/SpotifyWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "library/QueueStore.h"
#include "sources/subsonic/SubsonicStore.h"

namespace larkspin {

PlaylistStore& AppDelegate::youtubePlaylists()
{
    return youtube_->playlistStore();
}

QueueStore& AppDelegate::queueStore()
{
    if (!queue_) {
        LocalFilesStore& localFiles = playback_->localFiles();
        SubsonicStore* subsonic = subsonicStore();
        playback_->coordinator(); // the Spotify queue comes with the coordinator's driver
        queue_ = std::make_unique<QueueWiring>(QueueWiring::Sources{
            .settings = *settingsStore_,
            .localFiles = localFiles,
            .subsonic = subsonic,
            .spotifyQueue = spotify_->builtQueue(),
            .playlists = youtube_->playlistStore(),
            .music = playback_->music().musicAppLibrary(),
        });
    }
    return queue_->store();
}

void AppDelegate::installQueueSubscriptions()
{
    NowPlayingService& np = playback_->nowPlaying();
    queueStore(); // makes the YouTube queue that follows the coordinator
    queue_->follow(np, playback_->youtubeDriver(), playback_->coordinator().musicDriver());
}

} // namespace larkspin
