/*
 * Carries the panel's transport controls to the now-playing service, the step queue, the source's
 * own shuffle and the lyrics engine. Previous and next share one path, which offers the step to
 * the queue before sending it on. The ticks only count up; each change is followed by its signal,
 * so a handler reads the new count.
 */
#include "ui/panel/PanelTransport.h"

#include "lyrics/LyricsEngine.h"
#include "nowplaying/NowPlayingService.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelInputsReader.h"
#include "ui/panel/TransportPolicy.h"

namespace larkspin {

PanelTransport::PanelTransport(MiniPlayerModel& player, NowPlayingService& nowPlaying, LyricsEngine& lyrics,
                               const PanelInputsReader& reader, QObject* parent)
    : QObject(parent)
    , player_(player)
    , nowPlaying_(nowPlaying)
    , lyrics_(lyrics)
    , reader_(reader)
{
}

void PanelTransport::performPlayPause()
{
    nowPlaying_.send(TransportPolicy::playPauseAction(nowPlaying_.displayState().state));
}

void PanelTransport::previous()
{
    step(PlayerAction::prev);
}

void PanelTransport::next()
{
    step(PlayerAction::next);
}

void PanelTransport::noteSwipeCommit(bool previous)
{
    // The conditional yields one of the two counters itself, so just the tick of the swiped
    // direction goes up.
    ++(previous ? swipePrevTick_ : swipeNextTick_);
    previous ? emit swipePrevTickChanged() : emit swipeNextTickChanged();
}

void PanelTransport::step(PlayerAction action)
{
    const MiniPlayerModel::Seams& seams = player_.seams();
    // Runs before the step is offered to anyone, so the lyrics transition begins even when the
    // queue takes the step.
    if (seams.beginLyricsTrackTransition) {
        seams.beginLyricsTrackTransition();
    }
    // The Up Next queue gets the step first. Where the coordinator offers it
    // to the queue itself, asking here as well would ask twice.
    if (!TransportPolicy::coordinatorOffersStepsToQueue(nowPlaying_.playbackSource()) && seams.queueTransport
        && seams.queueTransport(action)) {
        return;
    }
    // Reached when the coordinator does the asking, when no queue seam is set, or when the queue
    // declined by returning false.
    nowPlaying_.send(action);
}

void PanelTransport::toggleShuffle()
{
    // The tick and the haptic follow even when no playlist shuffle was there to toggle.
    togglePlaylistShuffle();
    ++shuffleTick_;
    emit shuffleTickChanged();
    player_.hapticFeedback();
}

void PanelTransport::togglePlaylistShuffle()
{
    const MiniPlayerModel::SourceSeam* seam = reader_.selectedSourceSeam();
    if (TransportPolicy::transportState(player_.inputs()).playlistShuffle && seam && seam->toggleShuffle) {
        seam->toggleShuffle();
    }
}

void PanelTransport::toggleRepeat()
{
    nowPlaying_.toggleRepeatMode();
    ++repeatTick_;
    emit repeatTickChanged();
    player_.hapticFeedback();
}

void PanelTransport::scrub(double fraction, bool ended)
{
    const double duration = nowPlaying_.displayState().duration;
    const TransportPolicy::ScrubOutcome outcome = TransportPolicy::scrub(fraction, ended, duration);
    player_.setSeekDragProgress(outcome.dragProgress);
    if (!ended) {
        return;
    }
    if (outcome.seekTo) {
        nowPlaying_.seek(*outcome.seekTo);
    }
    // Only a release gets this far. Without a lyrics time in the outcome the lyrics are set to 0,
    // whether or not a seek was sent.
    lyrics_.updatePlaybackTime(outcome.lyricsTime.value_or(0), player_.inputs().adPlaying(), true);
}

} // namespace larkspin
