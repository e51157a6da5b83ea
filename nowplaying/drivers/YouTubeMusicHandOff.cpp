/*
 * Hands playback from the Music app to YouTube in one coroutine: it reads the song, pauses it, and
 * opens the last video at the song's position if the policy accepts the pair, asking stillOurs
 * after each wait before it acts further.
 */
#include "nowplaying/drivers/YouTubeMusicHandOff.h"

#include "nowplaying/YouTubeURLPolicy.h"
#include "nowplaying/drivers/YouTubeConnection.h"
#include "sources/youtube/YouTubeBridgeLink.h"
#include "sources/youtube/YouTubeController.h"

namespace larkspin {

YouTubeMusicHandOff::YouTubeMusicHandOff(YouTubeConnection& connection, Hooks hooks)
    : c_(connection)
    , hooks_(std::move(hooks))
{
}

QCoro::Task<void> YouTubeMusicHandOff::continueFrom(std::optional<PlayerState> lastVideo,
                                                    std::function<bool()> stillOurs)
{
    // Needs available() to be true, because calling an empty hook throws.
    const std::optional<MusicNowPlaying> music = co_await hooks_.musicNowPlaying(2.0);
    if (!stillOurs()) {
        co_return;
    }
    if (hooks_.pauseMusicIfPlaying) {
        co_await hooks_.pauseMusicIfPlaying();
        if (!stillOurs()) {
            co_return;
        }
    }
    // The pause has already happened here, so it stands even when no video follows.
    if (!lastVideo || !music || !YouTubeURLPolicy::shouldAutoContinueToYouTube(*music, *lastVideo)) {
        co_return;
    }
    // Capped at the video's length: a song at 215 s opens a 200 s video at 200.
    const QString url =
        YouTubeURLPolicy::youtubeURLWithStartStatic(lastVideo->url, std::min(lastVideo->duration, music->position));
    YouTubeController* youtube = c_.controller();
    if (url.isEmpty() || !youtube) {
        co_return;
    }
    YouTubeBridgeLink& bridge = youtube->bridge();
    if (!bridge.status().ready) {
        bridge.reconnectExtensionIfNeeded();
    }
    youtube->send(YouTubeCommand::withText(YouTubeCommand::Kind::openURL, url));
    bridge.requestState();
}

} // namespace larkspin
