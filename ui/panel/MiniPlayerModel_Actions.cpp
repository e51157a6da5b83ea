#include "ui/panel/MiniPlayerModel.h"

#include "settings/SettingsStore.h"
#include "lyrics/LyricsEngine.h"
#include "nowplaying/NowPlayingService.h"
#include "ui/panel/ArtworkExpandHint.h"
#include "ui/panel/CompactLayoutPolicy.h"
#include "ui/panel/PanelInputsReader.h"
#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/TransportPolicy.h"

#include <QDesktopServices>

namespace larkspin {

namespace {
const QString kManualExit = QStringLiteral("manual-exit");
}

void MiniPlayerModel::hapticFeedback()
{
    if (settings_.hapticsEnabled() && seams_.hapticFeedback) {
        seams_.hapticFeedback();
    }
}

// ---- transport

void MiniPlayerModel::performPlayPause()
{
    nowPlaying_.send(TransportPolicy::playPauseAction(nowPlaying_.displayState().state));
}

void MiniPlayerModel::previous()
{
    step(PlayerAction::prev);
}

void MiniPlayerModel::next()
{
    step(PlayerAction::next);
}

void MiniPlayerModel::noteSwipeCommit(bool previous)
{
    ++(previous ? swipePrevTick_ : swipeNextTick_);
    previous ? emit swipePrevTickChanged() : emit swipeNextTickChanged();
}

void MiniPlayerModel::step(PlayerAction action)
{
    if (seams_.beginLyricsTrackTransition) {
        seams_.beginLyricsTrackTransition();
    }
    // The Up Next queue gets the step first. Where the coordinator offers it
    // to the queue itself, asking here as well would ask twice.
    if (!TransportPolicy::coordinatorOffersStepsToQueue(nowPlaying_.playbackSource()) && seams_.queueTransport
        && seams_.queueTransport(action)) {
        return;
    }
    nowPlaying_.send(action);
}

void MiniPlayerModel::toggleShuffle()
{
    togglePlaylistShuffle();
    ++shuffleTick_;
    emit shuffleTickChanged();
    hapticFeedback();
}

void MiniPlayerModel::togglePlaylistShuffle()
{
    const SourceSeam* seam = reader_->selectedSourceSeam();
    if (TransportPolicy::transportState(inputs_).playlistShuffle && seam && seam->toggleShuffle) {
        seam->toggleShuffle();
    }
}

void MiniPlayerModel::toggleRepeat()
{
    nowPlaying_.toggleRepeatMode();
    ++repeatTick_;
    emit repeatTickChanged();
    hapticFeedback();
}

// ---- seek bar

void MiniPlayerModel::setSeekDragProgress(std::optional<double> value)
{
    groups_.change(positionGroup, [&] { seekDragProgress_ = value; });
}

void MiniPlayerModel::scrub(double fraction, bool ended)
{
    const double duration = nowPlaying_.displayState().duration;
    const TransportPolicy::ScrubOutcome outcome = TransportPolicy::scrub(fraction, ended, duration);
    setSeekDragProgress(outcome.dragProgress);
    if (!ended) {
        return;
    }
    if (outcome.seekTo) {
        nowPlaying_.seek(*outcome.seekTo);
    }
    lyrics_.updatePlaybackTime(outcome.lyricsTime.value_or(0), inputs_.youtubeAdPlaying, true);
}

// ---- link

void MiniPlayerModel::openAppleLink()
{
    const std::optional<QUrl> url = PanelPresentationPolicy::appleLinkURL(nowPlaying_.displayState().appleURL);
    if (url) {
        openWebAddress(*url);
    }
}

void MiniPlayerModel::openWebAddress(const QUrl& url)
{
    if (seams_.openUrl) {
        seams_.openUrl(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

// ---- compact layout

void MiniPlayerModel::toggleArtworkExpansion()
{
    if (!canExpandArt()) {
        return;
    }
    const bool expanded = !panelState_.isArtExpanded();
    // The wish is remembered so the choice survives songs and layout changes.
    panelState_.setWantsArtExpanded(expanded);
    panelState_.setArtExpanded(expanded);
}

void MiniPlayerModel::maybeShowArtworkExpandHint()
{
    expandHint_->maybeShow(canExpandArt());
}

void MiniPlayerModel::exitActivePlaylistContext()
{
    if (const SourceSeam* seam = reader_->selectedSourceSeam(); seam && seam->exitPlaylist) {
        seam->exitPlaylist(kManualExit);
    }
    if (panelState_.mode() == PanelState::Mode::playlist) {
        panelState_.showPlayer(true);
    }
    panelState_.setArtExpanded(panelState_.wantsArtExpanded());
    panelState_.setLayoutRevision(panelState_.layoutRevision() + 1);
    panelState_.endLocalLoading();
}

void MiniPlayerModel::openPlaylists()
{
    if (inputs_.selectedSource == PlaybackSource::music && inputs_.musicStatusMessage
        && seams_.requestMusicAutomationPrompt) {
        seams_.requestMusicAutomationPrompt();
    }
    panelState_.togglePlaylists();
}

void MiniPlayerModel::togglePin()
{
    panelState_.setPinned(!panelState_.isPinned());
    hapticFeedback();
}

} // namespace larkspin
