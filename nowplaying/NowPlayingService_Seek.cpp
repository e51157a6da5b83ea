/*
 * Turns a seek request into a clamped position, shows it at once and passes it to the player of
 * the selected source, and settles how repeat requests are answered. The new position is published
 * before the player is told, so the display does not wait for the player. Spotify gets a delayed
 * poll afterwards, which reads the app's state again. The repeat methods leave repeatMode_ as it
 * is: they return silently or write a log line, depending on the source.
 */
#include "nowplaying/NowPlayingService.h"

#include "sources/localfiles/LocalFilesPlayback.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/subsonic/SubsonicPlayback.h"

#include <cmath>

namespace larkspin {

namespace {

// The seek target: never before the start and, with a known duration, never
// past the end.
double seekTarget(double seconds, double duration)
{
    // A negative duration counts as unknown, the same as 0.
    const double d = std::max(duration, 0.0);
    double target = std::max(seconds, 0.0);
    // With a duration of 180, a request for 200 becomes 180; with an unknown duration it stays
    // 200, as there is no end to hold it to.
    if (d > 0 && target > d) {
        target = d;
    }
    return target;
}

// Steps off, all, one and back to off.
RepeatModeState nextInCycle(RepeatModeState mode)
{
    switch (mode) {
    case RepeatModeState::off:
        return RepeatModeState::all;
    case RepeatModeState::all:
        return RepeatModeState::one;
    case RepeatModeState::one:
        return RepeatModeState::off;
    }
    // Reached only by a value outside the three enumerators.
    return RepeatModeState::off;
}

} // namespace

void NowPlayingService::seek(double seconds)
{
    // A seek bar never asks for a non-number; if one arrives, showing it
    // would poison the position ticker, so it is dropped.
    if (!std::isfinite(seconds)) {
        return;
    }
    // A non-finite duration is taken as unknown: Subsonic and local files then seek without an
    // upper bound, while Spotify drops the request.
    const double duration = std::isfinite(displayState_.duration) ? displayState_.duration : 0;
    const double target = seekTarget(seconds, duration);
    switch (playbackSource_) {
    case PlaybackSource::subsonic:
        showSeekPosition(target);
        subsonic_.seek(target);
        return;
    case PlaybackSource::localFiles:
        showSeekPosition(target);
        localFiles_.seek(target);
        return;
    case PlaybackSource::spotify:
        // Without a duration the app's position is unknown, and a stopped
        // app cannot seek: both would only show a position that never was.
        if (duration <= 0 || !spotifyApp_.isRunning()) {
            return;
        }
        showSeekPosition(target);
        spotifyApp_.seek(target);
        detach([this](std::stop_token token) { return pollSpotifyAfterSeek(token); });
        return;
    case PlaybackSource::music:
        log(QStringLiteral("seek dropped: no Music controller yet"), QStringLiteral("music"));
        return;
    case PlaybackSource::youtube:
        log(QStringLiteral("seek dropped: no YouTube tab control yet"), QStringLiteral("youtube"));
        return;
    }
}

// Publishes the target as if the player were already there, working on a copy so that
// setDisplayState receives the whole new state.
void NowPlayingService::showSeekPosition(double target)
{
    PlayerState state = displayState_;
    state.position = target;
    state.updated = nowMs();
    setDisplayState(state);
    // Restarts the ticker's measure at the seek. Otherwise a seek 0.2 s after a tick would have
    // that 0.2 s added to the target by the next one.
    positionTickerLastSampleAt_ = nowSeconds();
    updateNowPlayingInfo(state);
}

QCoro::Task<void> NowPlayingService::pollSpotifyAfterSeek(std::stop_token token)
{
    const bool completed = co_await clock_.sleep(std::chrono::milliseconds(spotifySeekPollDelayMs), token);
    // Either an interrupted sleep or a stop request ends the task without polling.
    if (!completed || token.stop_requested()) {
        co_return;
    }
    co_await pollSpotifyState();
}

// For these three sources both repeat methods return before logging anything.
bool NowPlayingService::hasNoRepeatMode() const
{
    return playbackSource_ == PlaybackSource::subsonic || playbackSource_ == PlaybackSource::spotify
        || playbackSource_ == PlaybackSource::localFiles;
}

void NowPlayingService::toggleRepeatMode()
{
    if (hasNoRepeatMode()) {
        return;
    }
    if (playbackSource_ == PlaybackSource::music) {
        log(QStringLiteral("repeat change dropped: no Music controller yet; target=")
                + toString(nextInCycle(repeatMode_)),
            QStringLiteral("music"));
        return;
    }
    log(QStringLiteral("repeat change dropped: no YouTube tab control yet"), QStringLiteral("youtube"));
}

void NowPlayingService::setRepeatModeToggling(RepeatModeState toggling)
{
    if (hasNoRepeatMode()) {
        return;
    }
    if (playbackSource_ == PlaybackSource::music) {
        // Asking for the mode that is already on means off: one while in one gives off, one while
        // in all gives one.
        const RepeatModeState target = repeatMode_ == toggling ? RepeatModeState::off : toggling;
        log(QStringLiteral("repeat change dropped: no Music controller yet; target=") + toString(target),
            QStringLiteral("music"));
        return;
    }
    log(QStringLiteral("repeat change dropped: no YouTube tab control yet"), QStringLiteral("youtube"));
}

} // namespace larkspin
