/*
 * Reads and sets the volume of two desktop players by passing each call on to the Spotify app's
 * controller or the Music app's volume object.
 */
#include "nowplaying/extras/DesktopAppExtras.h"

#include "platform/MusicAppVolume.h"
#include "sources/spotify/SpotifyAppController.h"

namespace larkspin {

SpotifyAppExtras::SpotifyAppExtras(std::function<SpotifyAppController*()> app)
    : app_(std::move(app))
{
}

QCoro::Task<std::optional<double>> SpotifyAppExtras::fetchVolume()
{
    // The function may be empty or return null; both read as no volume. The controller is looked
    // up anew on each call.
    SpotifyAppController* app = app_ ? app_() : nullptr;
    if (!app) {
        co_return std::nullopt;
    }
    co_return co_await app->fetchSoundVolume();
}

QCoro::Task<> SpotifyAppExtras::setVolume(double level)
{
    if (SpotifyAppController* app = app_ ? app_() : nullptr) {
        co_await app->setSoundVolume(level);
    }
}

MusicAppExtras::MusicAppExtras(MusicAppVolume& music)
    : music_(music)
{
}

QCoro::Task<std::optional<double>> MusicAppExtras::fetchVolume()
{
    co_return co_await music_.fetchPlayerVolume(Clock::Duration(readTimeoutMs));
}

QCoro::Task<> MusicAppExtras::setVolume(double level)
{
    music_.setPlayerVolume(level);
    // Nothing is awaited, so this co_return is what makes the function a coroutine.
    co_return;
}

} // namespace larkspin
