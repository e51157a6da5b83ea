/*
 * Passes transport, play, seek and repeat commands to the selected source's driver and picks the
 * status lines for the panel. A command does nothing when that source has no driver.
 * applyOptimisticTransportState and showSeekPosition change the shown state ahead of the next
 * reading, and both stamp it with the current time before handing it to setDisplayState.
 */
#include "nowplaying/NowPlayingService.h"

#include <cmath>

namespace larkspin {

namespace {

bool isTransport(PlayerAction action)
{
    return action == PlayerAction::prev || action == PlayerAction::toggle || action == PlayerAction::next
        || action == PlayerAction::resume;
}

// The seek target: never before the start and, with a known duration, never
// past the end.
double seekTarget(double seconds, double duration)
{
    // A duration of zero or less counts as unknown and sets no upper limit: 250 becomes 200 in a
    // track of 200 seconds but stays 250 with duration 0.
    const double d = std::max(duration, 0.0);
    double target = std::max(seconds, 0.0);
    if (d > 0 && target > d) {
        target = d;
    }
    return target;
}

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
    return RepeatModeState::off;
}

} // namespace

void NowPlayingService::send(PlayerAction action)
{
    SourceDriver* driver = selectedDriver();
    if (!driver) {
        return;
    }
    // The feedback comes on top of the command, not in its place: the driver still receives the
    // action below.
    if (isTransport(action)) {
        if (std::optional<StatusDisplay> feedback = driver->deadButtonFeedback()) {
            showTransientStatus(*feedback);
        }
    }
    driver->handle(action);
}

void NowPlayingService::play(const QString& url)
{
    if (SourceDriver* driver = selectedDriver()) {
        driver->playURL(url);
    }
}

void NowPlayingService::applyOptimisticTransportState(PlayerAction action)
{
    QString next;
    if (action == PlayerAction::toggle) {
        // Any state word other than "playing" turns into "playing", so a stopped source is
        // predicted to start.
        next = displayState_.state == QLatin1String("playing") ? QStringLiteral("paused") : QStringLiteral("playing");
    } else if (action == PlayerAction::resume) {
        next = QStringLiteral("playing");
    } else {
        return;
    }
    // Resuming what already plays predicts nothing new, so nothing is published and the driver
    // keeps its last reading.
    if (next == displayState_.state) {
        return;
    }
    PlayerState state = displayState_;
    state.state = next;
    state.updated = clock_.nowMs();
    setDisplayState(state);
    // The next reading must replace the prediction even when the source
    // reports what it reported before the command.
    if (SourceDriver* driver = selectedDriver()) {
        driver->forgetLastReading();
    }
}

void NowPlayingService::seek(double seconds)
{
    // A seek bar never asks for a non-number; if one arrives, showing it
    // would poison the position ticker, so it is dropped.
    if (!std::isfinite(seconds)) {
        return;
    }
    const double duration = std::isfinite(displayState_.duration) ? displayState_.duration : 0;
    if (SourceDriver* driver = selectedDriver()) {
        driver->seek(seekTarget(seconds, duration));
    }
}

void NowPlayingService::showSeekPosition(double target)
{
    PlayerState state = displayState_;
    state.position = target;
    state.updated = clock_.nowMs();
    setDisplayState(state);
    positionTickerLastSampleAt_ = nowSeconds();
    // A seek does not pass through publishPendingDisplayState, so the system's now-playing
    // information has to be updated here.
    systemNowPlaying_->update(state);
    emit seeked(target);
}

void NowPlayingService::toggleRepeatMode()
{
    if (SourceDriver* driver = selectedDriver()) {
        // The driver decides which mode the step starts from, given the shown one; starting from
        // all, it is asked for one.
        driver->requestRepeatMode(nextInCycle(driver->repeatModeForChange(repeatMode_)));
    }
}

void NowPlayingService::setRepeatModeToggling(RepeatModeState toggling)
{
    if (SourceDriver* driver = selectedDriver()) {
        const RepeatModeState from = driver->repeatModeForChange(repeatMode_);
        // With one already on, the key for one asks for off; with all on, the same key asks for
        // one.
        driver->requestRepeatMode(from == toggling ? RepeatModeState::off : toggling);
    }
}

void NowPlayingService::requestRepeatMode(RepeatModeState target)
{
    if (SourceDriver* driver = selectedDriver(); driver && driver->repeatModeForChange(repeatMode_) != target) {
        driver->requestRepeatMode(target);
    }
}

// ---- status lines

std::optional<StatusDisplay> NowPlayingService::statusDisplay() const
{
    if (transientStatus_) {
        return transientStatus_;
    }
    if (const SourceDriver* driver = selectedDriver()) {
        if (std::optional<StatusDisplay> lines = driver->statusLines()) {
            return lines;
        }
    }
    // Notices may come from a driver that is not selected. The first in drivers_ order wins, and
    // only when neither a transient status nor the selected driver's lines apply.
    for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
        if (std::optional<QString> notice = driver->notice()) {
            return StatusDisplay{*notice, std::nullopt, std::nullopt, false};
        }
    }
    return std::nullopt;
}

void NowPlayingService::performStatusAction(StatusDisplay::OpenAction action)
{
    // The drivers are offered the action in order until one returns true; those after it do not
    // see it.
    for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
        if (driver->performStatusAction(action)) {
            return;
        }
    }
}

bool NowPlayingService::shouldForceLarkspinStatusTitle(PlaybackSource source) const
{
    const SourceDriver* driver = driverFor(source);
    return driver != nullptr && driver->forcesAppTitle(clock_.nowMs());
}

} // namespace larkspin
