/*
 * Passes mute, speed and volume straight through to the player that player_ returns. The pointer
 * is asked for and checked for null in every call and kept in none, so a player that appears or
 * goes between calls needs no notice here.
 */
#include "nowplaying/extras/EnginePlaybackExtras.h"

#include "playback/LocalPlaybackEngine.h"

namespace larkspin {

EnginePlaybackExtras::EnginePlaybackExtras(std::function<LocalPlaybackEngine*()> player)
    : player_(std::move(player))
{
}

bool EnginePlaybackExtras::isMutedNow() const
{
    const LocalPlaybackEngine* player = engine();
    return player && player->engineIsMuted();
}

std::optional<double> EnginePlaybackExtras::reportedRate() const
{
    const LocalPlaybackEngine* player = engine();
    return player ? std::optional(player->engineRate()) : std::nullopt;
}

void EnginePlaybackExtras::applyRate(double rate)
{
    if (LocalPlaybackEngine* player = engine()) {
        player->setEngineRate(rate);
    }
}

QCoro::Task<std::optional<double>> EnginePlaybackExtras::fetchVolume()
{
    const LocalPlaybackEngine* player = engine();
    // None tells the controller there was no answer, and it keeps its published volume.
    co_return player ? std::optional(player->engineVolume()) : std::nullopt;
}

QCoro::Task<> EnginePlaybackExtras::setVolume(double level)
{
    if (LocalPlaybackEngine* player = engine()) {
        player->setEngineVolume(level);
    }
    co_return;
}

} // namespace larkspin
