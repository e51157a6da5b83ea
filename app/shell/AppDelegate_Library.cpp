// Up Next over every source, and the YouTube playlist run fed every
// displayed state.
#include "app/shell/AppDelegate.h"

#include "app/shell/SpotifyWiring.h"
#include "app/shell/YouTubeAccountWiring.h"
#include "core/Normalizer.h"
#include "library/InAppSourceQueue.h"
#include "library/PlaylistStore.h"
#include "library/QueueStore.h"
#include "library/SpotifySourceQueue.h"
#include "library/SpotifyStoreQueue.h"
#include "library/YouTubeAddress.h"
#include "library/YouTubeSourceQueue.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"


namespace larkspin {

PlaylistStore& AppDelegate::playlistStore()
{
    return youtube_->playlistStore();
}

QueueStore& AppDelegate::queueStore()
{
    if (!queueStore_) {
        localFilesQueue_ =
            std::make_unique<InAppSourceQueue<LocalFilesStore>>(PlaybackSource::localFiles, localFilesStore());
        QList<SourceQueue*> queues{localFilesQueue_.get()};
        if (SubsonicStore* subsonic = subsonicStore()) {
            subsonicQueue_ = std::make_unique<InAppSourceQueue<SubsonicStore>>(PlaybackSource::subsonic, *subsonic);
            queues.append(subsonicQueue_.get());
        }
        nowPlaying(); // the Spotify queue comes with the coordinator's driver
        if (SpotifyQueueStore* spotifyQueue = spotify_->builtQueue()) {
            spotifyStoreQueue_ = std::make_unique<SpotifyStoreQueue>(*spotifyQueue);
            spotifySourceQueue_ = std::make_unique<SpotifySourceQueue>(*spotifyStoreQueue_);
            queues.append(spotifySourceQueue_.get());
        }
        youtubeQueue_ = std::make_unique<YouTubeSourceQueue>(playlistStore());
        queues.append(youtubeQueue_.get());
        SettingsStore* settings = settingsStore_.get();
        queueStore_ = std::make_unique<QueueStore>(QueueStore::Sources{
            .playbackSource = [settings] { return settings->playbackSource(); },
            .queues = queues,
            .log = {},
        });
    }
    return *queueStore_;
}

void AppDelegate::installQueueSubscriptions()
{
    NowPlayingService* np = nowPlaying();
    if (!np) {
        return;
    }
    queueStore(); // makes the YouTube queue the hooks below belong to
    const QPointer<AppDelegate> self(this);
    youtubeQueue_->playURL = [self](const QString& url) {
        if (self && self->nowPlaying_) {
            self->nowPlaying_->play(url);
        }
    };
    youtubeQueue_->currentTrack = [self]() -> std::optional<Track> {
        if (!self || !self->nowPlaying_ || self->settingsStore_->playbackSource() != PlaybackSource::youtube) {
            return std::nullopt;
        }
        const PlayerState& state = self->nowPlaying_->displayState();
        const std::optional<QString> video = Normalizer::extractVideoID(state.url);
        if (!video) {
            return std::nullopt;
        }
        return Track{*video, state.track, state.artist, YouTubeAddress::thumbnailURL(*video), state.artURL, *video,
                     state.url};
    };
    // The coordinator offers previous and next to the queue before the tab.
    if (youtubeDriver_) {
        youtubeDriver_->setQueueTransportHandler([self](PlayerAction action) {
            return self && self->queueStore_ && self->queueStore_->handleTransport(action);
        });
    }
    // The tab knows nothing of a list: every displayed state goes to the
    // run, and the track it hands back opens in the tab.
    connections_.push_back(connect(
        np, &NowPlayingService::displayStateChanged, this,
        [this, np] {
            const std::optional<Track> next = playlistStore().syncWithPlayback(
                np->displayState(), settingsStore_->playbackSource(), toString(np->repeatMode()));
            if (!next || settingsStore_->playbackSource() != PlaybackSource::youtube) {
                return;
            }
            const QString video = next->videoID.trimmed();
            np->play(video.isEmpty() ? next->sourceURL.trimmed() : YouTubeAddress::watchURL(video));
        },
        Qt::QueuedConnection));
}

} // namespace larkspin
