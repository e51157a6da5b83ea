/*
 * Moves the service from one playback source to another and asks for fresh readings. The old
 * source is settled first: its pending publication, ticker and play log session end before its
 * driver leaves and the new one enters. Only then does playbackSource_ change, and the poll that
 * follows reads the new source.
 */
#include "nowplaying/NowPlayingService.h"

#include "settings/SettingsStore.h"

namespace larkspin {

void NowPlayingService::onPlaybackSourceDelivered(PlaybackSource source)
{
    if (source == playbackSource_) {
        return;
    }
    handleSourceSwitch(playbackSource_, source);
    playbackSource_ = source;
    const SourceDriver* driver = selectedDriver();
    // A source without a driver starts with repeat off.
    setRepeatMode(driver ? driver->repeatModeOnEntry() : RepeatModeState::off);
    pollOnceInTask();
    emit statusInputsChanged();
}

void NowPlayingService::onArtworkSourceDelivered()
{
    for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
        driver->forgetLastReading();
        driver->artworkSourceChanged();
    }
    pollOnceInTask();
}

void NowPlayingService::pollOnceInTask()
{
    hopAfter(Clock::Duration(0), [this] {
        // The driver is looked up when the hop runs, so a switch made meanwhile polls the newly
        // selected source.
        if (SourceDriver* driver = selectedDriver()) {
            detach([driver](std::stop_token) { return driver->poll(); });
        }
    });
}

void NowPlayingService::handleSourceSwitch(PlaybackSource from, PlaybackSource to)
{
    // Nothing of the old source is published after this point.
    updateWorkItem_.cancel();
    pendingDisplayState_.reset();
    if (SourceDriver* left = driverFor(from)) {
        left->readingSettled();
    }

    stopPositionTicker();

    // The play log's open session is a song of the source being left.
    playLog_.endForSourceSwitch();

    if (SourceDriver* left = driverFor(from)) {
        left->leave(to);
    }
    if (SourceDriver* entered = driverFor(to)) {
        entered->forgetLastReading();
        entered->enter(from);
    }
}

} // namespace larkspin
