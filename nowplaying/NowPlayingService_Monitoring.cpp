#include "nowplaying/NowPlayingService.h"

#include <cmath>

namespace larkspin {

namespace {

constexpr Clock::Duration kYouTubePublishDelay{40};
constexpr Clock::Duration kPublishDelay{80};

Clock::Duration toDuration(double seconds)
{
    return Clock::Duration(static_cast<Clock::Duration::rep>(std::llround(seconds * 1000.0)));
}

} // namespace

double NowPlayingService::pollIntervalFor(PlaybackSource source, const PlayerState& state, bool lyricsActive,
                                          bool musicSyncing)
{
    const bool playing = state.state == QLatin1String("playing");
    const bool paused = state.state == QLatin1String("paused");
    if (lyricsActive && playing && (source == PlaybackSource::youtube || source == PlaybackSource::spotify)) {
        return 1.0;
    }
    switch (source) {
    case PlaybackSource::youtube:
        return 2.5;
    case PlaybackSource::music:
        if (musicSyncing) {
            return 0.55;
        }
        return playing ? 1.0 : paused ? 2.0 : 2.5;
    case PlaybackSource::subsonic:
    case PlaybackSource::spotify:
    case PlaybackSource::localFiles:
        return playing ? 2.5 : paused ? 4.5 : 12.0;
    }
    return 12.0;
}

double NowPlayingService::pollInterval(const PlayerState& state) const
{
    return pollIntervalFor(playbackSource_, state, notchLyricsActive_ || desktopLyricsActive_,
                           isMusicSyncingAction_);
}

void NowPlayingService::startMonitoring()
{
    pollTask_.replace([this](std::stop_token token) { return monitoringLoop(token); });
}

QCoro::Task<void> NowPlayingService::monitoringLoop(std::stop_token token)
{
    // The first poll waits until the initialiser has returned.
    if (!co_await clock_.sleep(Clock::Duration(0), token) || token.stop_requested()) {
        co_return;
    }
    while (!token.stop_requested()) {
        co_await pollSelectedSource();
        if (token.stop_requested()) {
            co_return;
        }
        co_await clock_.sleep(toDuration(pollInterval(displayState_)), token);
        if (token.stop_requested()) {
            co_return;
        }
    }
}

QCoro::Task<void> NowPlayingService::pollSelectedSource()
{
    if (playbackSource_ == PlaybackSource::spotify) {
        co_await pollSpotifyState();
    } else {
        pollSource(playbackSource_);
    }
}

void NowPlayingService::scheduleDisplayUpdate(const PlayerState& state, bool useApplyState,
                                              std::optional<PlaybackSource> source)
{
    const PlaybackSource target = source.value_or(playbackSource_);
    hop([this, state, useApplyState, target] {
        // A state computed for a source the user has just left is never shown.
        if (playbackSource_ != target) {
            return;
        }
        pendingDisplayState_ = state;
        pendingUsesApplyState_ = useApplyState;
        if (updateScheduled_) {
            return;
        }
        updateScheduled_ = true;
        updateWorkItem_.cancel();
        QPointer<NowPlayingService> self(this);
        const Clock::Duration delay =
            playbackSource_ == PlaybackSource::youtube ? kYouTubePublishDelay : kPublishDelay;
        updateWorkItem_ = clock_.after(delay, [self] {
            if (self) {
                self->publishPendingDisplayState();
            }
        });
    });
}

void NowPlayingService::publishPendingDisplayState()
{
    updateScheduled_ = false;
    if (!pendingDisplayState_) {
        return;
    }
    const PlayerState state = withInstantArtworkClear(*pendingDisplayState_);
    pendingDisplayState_.reset();
    if (pendingUsesApplyState_) {
        applyState(state);
    } else {
        setDisplayState(state);
    }
    updateNowPlayingInfo(state);
}

void NowPlayingService::applyState(const PlayerState& state)
{
    // Every caller publishes by plain assignment; the merge that keeps the
    // shown metadata while a state is pending belongs to the YouTube
    // resolution and waits for it.
    setDisplayState(state);
}

void NowPlayingService::logPoll(const QString& message)
{
    const double now = nowSeconds();
    if (now - lastPollLogTime_ > 2.0) {
        lastPollLogTime_ = now;
        log(message, QStringLiteral("nowplaying"));
    }
}

} // namespace larkspin
