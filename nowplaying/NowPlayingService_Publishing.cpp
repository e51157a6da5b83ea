/*
 * Marks artwork as cleared when a new track arrives without any, and moves the shown position
 * forward between published states. handlePositionTicker starts or stops one coroutine according
 * to the state it is given. Each wake-up adds the time since positionTickerLastSampleAt_ to
 * displayState_ and passes the result to the signal, systemNowPlaying_ and the play log. Zero in
 * positionTickerLastSampleAt_ means that no sample has been taken yet.
 */
#include "nowplaying/NowPlayingService.h"

#include <cmath>

namespace larkspin {

namespace {

constexpr Clock::Duration kTickerInterval{250};

// A blank side counts as unknown rather than different, so a state that lacks a URL or title does
// not by itself look like a track change.
bool trimmedDiffer(const QString& a, const QString& b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    return !x.isEmpty() && !y.isEmpty() && x != y;
}

bool isArtworkMarker(const QString& artPath)
{
    return artPath.trimmed() == QLatin1String(NowPlayingService::artworkClearMarker);
}

} // namespace

// ---- instant artwork clear ----

PlayerState NowPlayingService::withInstantArtworkClear(const PlayerState& state) const
{
    const bool trackChanged =
        trimmedDiffer(state.refreshURL, displayState_.refreshURL) || trimmedDiffer(state.track, displayState_.track);
    const QString artPath = state.artPath.trimmed();
    // A state that brings an artwork URL or a real path passes unchanged; only one with nothing of
    // its own to show gets the marker.
    if (trackChanged && state.artURL.trimmed().isEmpty() && (artPath.isEmpty() || isArtworkMarker(artPath))) {
        PlayerState cleared = state;
        cleared.artPath = QLatin1String(artworkClearMarker);
        return cleared;
    }
    return state;
}

// ---- position ticker ----

void NowPlayingService::handlePositionTicker(const PlayerState& state)
{
    const bool shouldRun = state.state == QLatin1String("playing") && !state.pending
        && (state.duration > 0.25 || state.position > 0.01);
    if (!shouldRun) {
        stopPositionTicker();
        return;
    }
    // A running ticker keeps its sample time: resetting it on each published state would lose the
    // time played since the last tick.
    if (positionTickerTask_.isRunning()) {
        return;
    }
    positionTickerLastSampleAt_ = nowSeconds();
    positionTickerTask_.replace([this](std::stop_token token) { return positionTicker(token); });
}

void NowPlayingService::stopPositionTicker()
{
    positionTickerTask_.cancel();
    positionTickerLastSampleAt_ = 0;
}

QCoro::Task<void> NowPlayingService::positionTicker(std::stop_token token)
{
    while (!token.stop_requested()) {
        co_await clock_.sleep(kTickerInterval, token);
        // The stop may have come during the sleep, so it is checked again before displayState_ is
        // touched.
        if (token.stop_requested()) {
            co_return;
        }
        advanceDisplayPositionFromTicker();
    }
}

void NowPlayingService::advanceDisplayPositionFromTicker()
{
    const PlayerState& current = displayState_;
    if (current.state != QLatin1String("playing") || current.pending) {
        return;
    }
    const double now = nowSeconds();
    if (positionTickerLastSampleAt_ == 0) {
        positionTickerLastSampleAt_ = now;
        return;
    }
    // The sample time moves on even when the delta is rejected below, so one long gap costs one
    // tick and the next is measured afresh.
    const double delta = now - positionTickerLastSampleAt_;
    positionTickerLastSampleAt_ = now;
    // A stall, a sleeping machine or a burst of wake-ups never jumps the position.
    if (!(delta > 0.02 && delta < 1.25)) {
        return;
    }
    const double position = current.position < 0 ? 0 : current.position;
    const double duration = current.duration;

    // With repeat on, reaching the last 0.03 s (199.97 of 200) asks the driver for a fresh
    // reading, at most once per 0.85 s while the position stays there.
    if (repeatMode_ != RepeatModeState::off && duration > 0 && (position >= duration - 0.03 || duration < 0.03)
        && now - lastRepeatLoopRecoveryAt_ > 0.85) {
        lastRepeatLoopRecoveryAt_ = now;
        if (SourceDriver* driver = selectedDriver()) {
            driver->refreshAfterRepeatLoop();
        }
    }

    // At the player's speed: at 1.5x a second of listening is 1.5 s of the song.
    double next = position + delta * current.rate;
    if (duration > 0) {
        next = std::min(next, duration);
        // At the end of the song the clamp leaves nothing to add, so listeners are not told the
        // same position again.
        if (std::abs(next - position) <= 0.002) {
            return;
        }
    }
    // Only the position moves: the whole state is not published again.
    displayState_.position = next;
    displayState_.updated = static_cast<qint64>(std::llround(now * 1000.0));
    emit positionChanged(next);
    systemNowPlaying_->update(displayState_);
    playLog_.followTick(displayState_);
}

} // namespace larkspin
