#pragma once

#include <functional>
#include <memory>

namespace larkspin {

class EnginePlaybackExtras;
class LocalFilesStore;
class MusicAppVolume;
class PlaybackExtrasController;
class SpotifyAppController;
class SubsonicStore;
class UserDefaults;
class YouTubeController;

// The playback extras (speed, volume and mute per source) over one backend
// per source: the YouTube tab through the YouTube controller, the Music app's
// volume (a stand-in here: no Music app), the Spotify app, and the players of
// the Subsonic and local-files stores, which join when their stores are made.
// Main thread.
class PlaybackExtrasWiring {
public:
    struct Services {
        UserDefaults& defaults;
        // None before the bridge starts.
        std::function<YouTubeController*()> youtube;
        // None before the coordinator makes the client's player, or when the
        // environment brings another.
        std::function<SpotifyAppController*()> spotify;
    };

    explicit PlaybackExtrasWiring(Services services);
    ~PlaybackExtrasWiring();

    PlaybackExtrasController& controller() const { return *controller_; }
    // The stores' players, as each store is made.
    void attach(SubsonicStore& store);
    void attach(LocalFilesStore& store);
    // The tab's states, once the bridge runs.
    void followYouTube(YouTubeController& youtube);

private:
    std::unique_ptr<MusicAppVolume> music_;
    EnginePlaybackExtras* subsonic_ = nullptr;
    EnginePlaybackExtras* localFiles_ = nullptr;
    // Last: it holds the backends above.
    std::unique_ptr<PlaybackExtrasController> controller_;
};

} // namespace larkspin
