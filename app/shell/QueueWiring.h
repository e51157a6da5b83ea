#pragma once

#include <QObject>

#include <memory>

namespace larkspin {

class LocalFilesStore;
class MusicDriver;
class NowPlayingService;
class MusicAppLibrary;
class PlaylistStore;
class QueueStore;
class SettingsStore;
class SourceQueue;
class SpotifyQueue;
class SpotifyQueueStore;
class SubsonicStore;
class YouTubeDriver;
class YouTubeSourceQueue;

// Up Next over every source: each source's queue seam and the queue store
// over them, and the YouTube playlist run fed every displayed state. Main
// thread.
class QueueWiring : public QObject {
    Q_OBJECT
public:
    struct Sources {
        SettingsStore& settings;
        LocalFilesStore& localFiles;
        SubsonicStore* subsonic = nullptr;         // none when the environment brings its own player
        SpotifyQueueStore* spotifyQueue = nullptr; // none before the coordinator's driver
        PlaylistStore& playlists;
        // The Music app's library, whose playlist context is its queue; none
        // where it is not installed.
        MusicAppLibrary* music = nullptr;
    };

    explicit QueueWiring(Sources sources);
    ~QueueWiring() override;

    QueueStore& store() const { return *store_; }
    // The YouTube queue plays and reads through the coordinator, and the tab,
    // which knows nothing of a list, hands every displayed state to the run.
    // The coordinator's YouTube and Music drivers, when there are, offer
    // previous and next to the queue before the tab or the Music app.
    void follow(NowPlayingService& nowPlaying, YouTubeDriver* youtubeDriver, MusicDriver* musicDriver);

private:
    SettingsStore& settings_;
    PlaylistStore& playlists_;
    std::unique_ptr<SourceQueue> localFilesQueue_;
    std::unique_ptr<SourceQueue> subsonicQueue_;
    std::unique_ptr<SpotifyQueue> spotifyStoreQueue_;
    std::unique_ptr<SourceQueue> spotifySourceQueue_;
    std::unique_ptr<YouTubeSourceQueue> youtubeQueue_;
    std::unique_ptr<SourceQueue> musicQueue_;
    std::unique_ptr<QueueStore> store_;
};

} // namespace larkspin
