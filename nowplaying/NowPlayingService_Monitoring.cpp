#include "nowplaying/NowPlayingService.h"

#include <QPointer>

#include <cmath>

namespace larkspin {

namespace {

// A source without a driver is looked at again after the longest interval.
constexpr double kIdleInterval = 12.0;

Clock::Duration toDuration(double seconds)
{
    return Clock::Duration(static_cast<Clock::Duration::rep>(std::llround(seconds * 1000.0)));
}

} // namespace

double NowPlayingService::pollInterval() const
{
    const SourceDriver* driver = selectedDriver();
    return driver ? driver->pollInterval(displayState_, notchLyricsActive_ || desktopLyricsActive_)
                  : kIdleInterval;
}

QCoro::Task<void> NowPlayingService::monitoringLoop(std::stop_token token)
{
    // The first poll waits until the initialiser has returned.
    if (!co_await clock_.sleep(Clock::Duration(0), token) || token.stop_requested()) {
        co_return;
    }
    while (!token.stop_requested()) {
        if (SourceDriver* driver = selectedDriver()) {
            co_await driver->poll();
        }
        if (token.stop_requested()) {
            co_return;
        }
        co_await clock_.sleep(toDuration(pollInterval()), token);
        if (token.stop_requested()) {
            co_return;
        }
    }
}

void NowPlayingService::scheduleDisplayUpdate(const PlayerState& state, PlaybackSource source)
{
    // A state computed for a source the user has just left is never shown.
    // A reading of what is already shown, with none waiting, would publish
    // nothing: an idle source's poll does not wake the app again for it.
    // Either way nothing of the driver waits.
    if (playbackSource_ != source
        || (!pendingDisplayState_ && !updateWorkItem_.isActive() && withInstantArtworkClear(state) == displayState_)) {
        if (SourceDriver* driver = driverFor(source)) {
            driver->readingSettled();
        }
        return;
    }
    pendingDisplayState_ = state;
    if (updateWorkItem_.isActive()) {
        return;
    }
    const SourceDriver* driver = selectedDriver();
    QPointer<NowPlayingService> self(this);
    updateWorkItem_ = clock_.after(driver ? driver->publishDelay() : Clock::Duration(80), [self] {
        if (self) {
            self->publishPendingDisplayState();
        }
    });
}

void NowPlayingService::publishPendingDisplayState()
{
    if (!pendingDisplayState_) {
        return;
    }
    const PlayerState state = withInstantArtworkClear(*pendingDisplayState_);
    pendingDisplayState_.reset();
    // Only the selected source's readings wait; its driver hears that its
    // reading waits no more before anyone sees the display change.
    if (SourceDriver* driver = selectedDriver()) {
        driver->readingSettled();
    }
    // A poll that found what is already shown changes nothing on any
    // surface: the tray item, the panel and the system's player are left
    // asleep.
    if (state == displayState_) {
        return;
    }
    setDisplayState(state);
    systemNowPlaying_->update(state);
}

void NowPlayingService::logPoll(const QString& message)
{
    // An idle source answers the same on every poll: its line is written
    // once, not every few seconds for as long as the app runs.
    if (message == lastPollLogLine_) {
        return;
    }
    const double now = nowSeconds();
    if (now - lastPollLogTime_ > 2.0) {
        lastPollLogTime_ = now;
        lastPollLogLine_ = message;
        log(message, QStringLiteral("nowplaying"));
    }
}

} // namespace larkspin
