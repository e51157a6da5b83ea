#include "app/shell/QueueWiring.h"

#include "app/shell/MusicAppLibrary.h"

#include "core/Normalizer.h"
#include "library/InAppSourceQueue.h"
#include "library/MusicSourceQueue.h"
#include "library/PlaylistStore.h"
#include "library/QueueStore.h"
#include "library/SpotifySourceQueue.h"
#include "library/SpotifyStoreQueue.h"
#include "library/YouTubeAddress.h"
#include "library/YouTubeSourceQueue.h"
#include "nowplaying/NowPlayingService.h"
#include "nowplaying/drivers/MusicDriver.h"
#include "nowplaying/drivers/YouTubeDriver.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/profile/SourceProfile.h"
#include "sources/subsonic/SubsonicStore.h"

#include <QPointer>

namespace larkspin {

QueueWiring::QueueWiring(Sources sources)
    : settings_(sources.settings)
    , playlists_(sources.playlists)
{
    localFilesQueue_ =
        std::make_unique<InAppSourceQueue<LocalFilesStore>>(PlaybackSource::localFiles, sources.localFiles);
    QList<SourceQueue*> queues{localFilesQueue_.get()};
    if (sources.subsonic) {
        subsonicQueue_ = std::make_unique<InAppSourceQueue<SubsonicStore>>(PlaybackSource::subsonic, *sources.subsonic);
        queues.append(subsonicQueue_.get());
    }
    if (sources.spotifyQueue) {
        spotifyStoreQueue_ = std::make_unique<SpotifyStoreQueue>(*sources.spotifyQueue);
        spotifySourceQueue_ = std::make_unique<SpotifySourceQueue>(*spotifyStoreQueue_);
        queues.append(spotifySourceQueue_.get());
    }
    youtubeQueue_ = std::make_unique<YouTubeSourceQueue>(playlists_);
    queues.append(youtubeQueue_.get());
    if (sources.music) {
        musicQueue_ = std::make_unique<MusicSourceQueue>(*sources.music);
        // The context moves on its own as the Music app plays.
        connect(sources.music, &MusicAppLibrary::changed, musicQueue_.get(), &SourceQueue::aboutToChange);
        queues.append(musicQueue_.get());
    }
    SettingsStore* settings = &settings_;
    store_ = std::make_unique<QueueStore>(QueueStore::Sources{
        .playbackSource = [settings] { return settings->playbackSource(); },
        .queues = queues,
        .log = {},
    });
}

QueueWiring::~QueueWiring() = default;

void QueueWiring::follow(NowPlayingService& nowPlaying, YouTubeDriver* youtubeDriver, MusicDriver* musicDriver)
{
    NowPlayingService* np = &nowPlaying;
    SettingsStore* settings = &settings_;
    youtubeQueue_->playURL = [np](const QString& url) { np->play(url); };
    youtubeQueue_->currentTrack = [np, settings]() -> std::optional<Track> {
        if (!profileOf(settings->playbackSource()).playsInBrowserTab) {
            return std::nullopt;
        }
        const PlayerState& state = np->displayState();
        const std::optional<QString> video = Normalizer::extractVideoID(state.url);
        if (!video) {
            return std::nullopt;
        }
        return Track{*video, state.track, state.artist, YouTubeAddress::thumbnailURL(*video), state.artURL, *video,
                     state.url};
    };
    // The tab knows nothing of a list: every displayed state goes to the
    // run, and the track it hands back opens in the tab.
    connect(
        np, &NowPlayingService::displayStateChanged, this,
        [this, np] {
            const std::optional<Track> next = playlists_.syncWithPlayback(
                np->displayState(), settings_.playbackSource(), toString(np->repeatMode()));
            if (!next || !profileOf(settings_.playbackSource()).playsInBrowserTab) {
                return;
            }
            const QString video = next->videoID.trimmed();
            np->play(video.isEmpty() ? next->sourceURL.trimmed() : YouTubeAddress::watchURL(video));
        },
        Qt::QueuedConnection);
    const QPointer<QueueWiring> self(this);
    const auto handleTransport = [self](PlayerAction action) {
        return self && self->store_->handleTransport(action);
    };
    if (youtubeDriver) {
        youtubeDriver->setQueueTransportHandler(handleTransport);
    }
    if (musicDriver) {
        musicDriver->setQueueTransportHandler(handleTransport);
    }
}

} // namespace larkspin
