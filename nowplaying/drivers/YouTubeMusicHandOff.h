#pragma once

#include "core/PlayerState.h"
#include "sources/music/MusicNowPlaying.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace larkspin {

class YouTubeConnection;

// The switch from the Music app to YouTube: the Music app is paused, and its
// song continues in the last YouTube video from the Music app's position when
// both are the same song.
class YouTubeMusicHandOff {
public:
    struct Hooks {
        // The Music app's now-playing entry within the time limit in seconds
        // (none: no app or no answer), and a pause when it plays. Empty: no
        // Music app here, nothing is handed off.
        std::function<QCoro::Task<std::optional<MusicNowPlaying>>(double timeout)> musicNowPlaying;
        std::function<QCoro::Task<void>()> pauseMusicIfPlaying;
    };

    YouTubeMusicHandOff(YouTubeConnection& connection, Hooks hooks);

    bool available() const { return static_cast<bool>(hooks_.musicNowPlaying); }
    // `lastVideo`: YouTube's cached last state. `stillOurs` answers whether
    // YouTube is still the source entered and the coordinator still runs:
    // once it is not, the hand-off acts no more.
    QCoro::Task<void> continueFrom(std::optional<PlayerState> lastVideo, std::function<bool()> stillOurs);

private:
    YouTubeConnection& c_;
    Hooks hooks_;
};

} // namespace larkspin
