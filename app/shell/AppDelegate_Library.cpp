// Up Next over every source, and the YouTube playlist run fed every
// displayed state.
#include "app/shell/AppDelegate.h"

#include "app/shell/PlaybackWiring.h"
#include "app/shell/QueueWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "library/QueueStore.h"

namespace larkspin {

PlaylistStore& AppDelegate::youtubePlaylists()
{
    return youtube_->playlistStore();
}

QueueStore& AppDelegate::queueStore()
{
    if (!queue_) {
        // The in-app sources' stores, then the coordinator, whose drivers
        // bring the Spotify queue.
        playback_->localFiles();
        subsonicStore();
        queue_ = std::make_unique<QueueWiring>(*settingsStore_, sources_, playback_->coordinator());
    }
    return queue_->store();
}

void AppDelegate::installQueueSubscriptions()
{
    queueStore(); // makes the YouTube queue that follows the coordinator
    queue_->follow();
}

} // namespace larkspin
