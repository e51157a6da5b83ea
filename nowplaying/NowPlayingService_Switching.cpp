#include "nowplaying/NowPlayingService.h"

#include "settings/SettingsStore.h"
#include "nowplaying/MusicIdentityPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "sources/localfiles/LocalFilesPlayback.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/subsonic/SubsonicPlayback.h"

#include <QDir>
#include <QFileInfo>

namespace larkspin {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// A source's own reading without a title takes the texts and links of the
// source's last cached state; its artwork rule is the source's own.
void restoreTextsFromCache(PlayerState& state, const PlayerState& cache)
{
    state.track = cache.track;
    state.artist = cache.artist;
    state.album = cache.album;
    if (state.url.isEmpty()) {
        state.url = cache.url;
    }
    if (state.refreshURL.isEmpty()) {
        state.refreshURL = cache.refreshURL;
    }
}

// A restored state is settled, and without a song it has no times.
void settleRestoredState(PlayerState& state)
{
    state.pending = false;
    state.metaLoading = false;
    if (blank(state.track)) {
        state.position = 0;
        state.duration = 0;
    }
}

} // namespace

void NowPlayingService::onPlaybackSourceDelivered(PlaybackSource source)
{
    if (source == playbackSource_) {
        return;
    }
    handleSourceSwitch(playbackSource_, source);
    playbackSource_ = source;
    ++youtubeSeekRecoveryGeneration_;
    if (source != PlaybackSource::youtube) {
        setRepeatMode(RepeatModeState::off);
        if (source == PlaybackSource::music) {
            // The automation probe and the immediate Music refresh wait for
            // the Music controller.
            lastMusicArtworkKey_.reset();
            lastMusicArtURL_.reset();
            lastMusicArtworkAttemptKey_.reset();
            lastMusicArtworkAttemptAt_ = 0;
        }
    } else {
        // The tab's own repeat report waits for the YouTube bridge.
        setRepeatMode(lastYouTubeRepeatMode_);
    }
    lastSignature_.reset();
    pollOnceInTask();
    emit statusInputsChanged();
}

void NowPlayingService::onArtworkSourceDelivered()
{
    lastSignature_.reset();
    lastYouTubeArtworkAttemptKey_.reset();
    lastYouTubeArtworkAttemptAt_ = 0;
    if (settings_.artworkSource() == ArtworkSource::apple) {
        lastYouTubeArtworkKey_.reset();
        lastYouTubeArtworkResolvedIdentity_.reset();
    }
    pollOnceInTask();
}

void NowPlayingService::pollOnceInTask()
{
    hop([this] { pollSource(playbackSource_); });
}

void NowPlayingService::handleSourceSwitch(PlaybackSource from, PlaybackSource to)
{
    // Nothing of the old source is published after this point.
    updateWorkItem_.cancel();
    pendingDisplayState_.reset();
    updateScheduled_ = false;
    lastSignature_.reset();

    stopPositionTicker();
    musicPersistentSwitchRefreshDeadline_ = 0;

    if (activeScrobbleIdentity_) {
        hop([this] { endActiveScrobbleSession(QStringLiteral("source-switch"), terminationSessionTimeoutMs); });
        activeScrobbleIdentity_.reset();
        activeScrobbleSource_.reset();
        lastScrobbleProgressPushAt_ = 0;
        if (ownScrobbleSessionActive_) {
            ownScrobbleSessionActive_ = false;
            emit ownScrobbleSessionActiveChanged(false);
        }
    }

    leaveSource(from, to);
    enterSource(from, to);
}

void NowPlayingService::leaveSource(PlaybackSource from, PlaybackSource to)
{
    switch (from) {
    case PlaybackSource::youtube:
        isYouTubeTrackTransitionLoading_ = false;
        youtubeTrackTransitionSoftTimedOut_ = false;
        youtubeTrackTransitionTargetVideoID_.reset();
        youtubeTrackTransitionReason_.clear();
        // Pausing the tab waits for the YouTube bridge.
        break;
    case PlaybackSource::music:
        // A Music poll still under way is dropped when it returns.
        latestAppliedMusicPollGeneration_ = musicPollGeneration_ + 1;
        expectedMusicSelectionKey_.reset();
        expectedMusicSelectionAt_ = 0;
        expectedMusicSelectionTitle_.clear();
        expectedMusicSelectionArtist_.clear();
        expectedMusicSelectionAlbum_.clear();
        expectedMusicSelectionPersistentID_.clear();
        musicNoArtworkTimeoutTask_.cancel();
        lastMusicPersistentID_.reset();
        // Ending the Music sync, the in-app engine's yield and pausing the
        // Music app wait for the Music controller.
        Q_UNUSED(to);
        break;
    case PlaybackSource::subsonic:
        if (subsonic_.isPlaying()) {
            subsonic_.pause();
            subsonic_.publishStateChange(QStringLiteral("pause"));
        }
        break;
    case PlaybackSource::localFiles:
        if (localFiles_.isPlaying()) {
            localFiles_.pause();
            localFiles_.publishStateChange(QStringLiteral("pause"));
        }
        break;
    case PlaybackSource::spotify:
        spotifyApp_.clearPendingIntent(QStringLiteral("source-switch"));
        spotifyApp_.cancelPendingLaunchPlayback(QStringLiteral("source-switch"));
        spotifyApp_.runTransport(QStringLiteral("pause"));
        break;
    }
}

void NowPlayingService::enterSource(PlaybackSource from, PlaybackSource to)
{
    switch (to) {
    case PlaybackSource::music:
        // The hand-off from YouTube and the automation prompt wait for the
        // Music controller.
        prepareForMusicMode();
        break;
    case PlaybackSource::subsonic:
        prepareForSubsonicMode();
        subsonic_.scheduleHealthCheck(QStringLiteral("source-switch"), true);
        break;
    case PlaybackSource::spotify:
        if (!spotifyApp_.isRunning()) {
            (void)spotifyApp_.ensureRunningForUserIntent(SpotifyAppControl::LaunchIntent{});
        }
        setDisplayState(spotifyPlayerState());
        // Still the old source here, so a repeat mode left on YouTube is
        // cleared with it.
        setRepeatMode(RepeatModeState::off);
        detach([this](std::stop_token token) { return spotifyRefreshThenPoll(token); });
        break;
    case PlaybackSource::localFiles:
        prepareForLocalFilesMode();
        break;
    case PlaybackSource::youtube:
        // The hand-off from Music, the reconnect, the tab check and the state
        // request wait for the YouTube bridge.
        Q_UNUSED(from);
        prepareForYouTubeMode();
        break;
    }
}

void NowPlayingService::prepareForSubsonicMode()
{
    PlayerState state = subsonic_.snapshotPlayerState().withFiniteTimes();
    if (blank(state.track) && subsonicCache_) {
        restoreTextsFromCache(state, *subsonicCache_);
        if (state.artURL.isEmpty()) {
            state.artURL = subsonicCache_->artURL;
            state.appleURL = subsonicCache_->appleURL;
        }
    }
    if (state.artURL.isEmpty() && state.artPath.isEmpty()) {
        state.artPath = QLatin1String(artworkClearMarker);
    }
    settleRestoredState(state);
    setDisplayState(state);
}

void NowPlayingService::prepareForLocalFilesMode()
{
    if (!localFilesCache_ && !localFilesCacheFileRead_) {
        // Read once, on demand: the file is small and the user is waiting
        // for this very state.
        localFilesCacheFileRead_ = true;
        QByteArray bytes;
        localFilesCache_ = readStateFile(QDir(supportDir_).filePath(QLatin1String(localFilesCacheFileName)), &bytes);
        if (localFilesCache_) {
            lastWrittenStateFiles_.try_emplace(QLatin1String(localFilesCacheFileName), bytes);
        }
    }
    PlayerState state = localFiles_.snapshotPlayerState().withFiniteTimes();
    if (blank(state.track) && localFilesCache_) {
        restoreTextsFromCache(state, *localFilesCache_);
        if (state.artPath.isEmpty()) {
            state.artPath = localFilesCache_->artPath;
        }
    }
    if (state.artPath.isEmpty() || !QFileInfo::exists(state.artPath)) {
        state.artPath = QLatin1String(artworkClearMarker);
    }
    settleRestoredState(state);
    setDisplayState(state);
}

void NowPlayingService::prepareForMusicMode()
{
    // Ending the Music sync and the automation probe wait for the Music
    // controller; the display part needs only the cache.
    expectedMusicSelectionKey_.reset();
    musicNoArtworkTimeoutTask_.cancel();
    PlayerState state = displayState_;
    if (musicCache_ && !musicCache_->title.isEmpty()) {
        const MusicCache& cache = *musicCache_;
        const QString persistentID = cache.persistentID.value_or(QString());
        const QString key =
            MusicIdentityPolicy::musicTrackKey(persistentID, cache.title, cache.artist, cache.album, 0);
        state.track = cache.title;
        state.artist = cache.artist;
        state.album = cache.album;
        state.artURL = cache.artURL;
        state.refreshURL = key;
        lastMusicTrackKey_ = key;
        if (!persistentID.isEmpty()) {
            state.url = QStringLiteral("music:") + persistentID;
        }
        lastMusicPersistentID_ = cache.persistentID;
        lastMusicArtURL_ = cache.artURL;
        lastMusicArtworkKey_ = key.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("music:") + key);
    } else {
        state.track.clear();
        state.artist.clear();
        state.album.clear();
        state.artURL.clear();
        state.url.clear();
        state.refreshURL.clear();
        lastMusicTrackKey_.reset();
        lastMusicPersistentID_.reset();
        lastMusicArtworkKey_.reset();
        lastMusicArtURL_.reset();
    }
    state.artPath = blank(state.artURL) ? QString(QLatin1String(artworkClearMarker)) : QString();
    state.state = QStringLiteral("idle");
    state.position = 0;
    state.duration = 0;
    state.pending = false;
    state.metaLoading = false;
    setDisplayState(state);
}

void NowPlayingService::prepareForYouTubeMode()
{
    // Recording the cached address in the back-history and forgetting the
    // per-tab bookkeeping wait for the YouTube bridge.
    if (youtubeCache_ && YouTubeURLPolicy::isYouTubeURL(youtubeCache_->url)) {
        lastYouTubeURL_ = youtubeCache_->url;
        lastYouTubeNonAdState_ = youtubeCache_;
    } else {
        lastYouTubeNonAdState_.reset();
    }
    youtubeTrackTransitionStartedAt_ = 0;
    isYouTubeTrackTransitionLoading_ = false;
    youtubeTrackTransitionBaselineVideoID_.clear();
    youtubeTrackTransitionTargetVideoID_.reset();
    youtubeTrackTransitionSoftTimedOut_ = false;
    youtubeTrackTransitionReason_.clear();
    isYouTubeAdPlaying_ = false;

    PlayerState state = displayState_;
    state.track.clear();
    state.artist.clear();
    state.album.clear();
    state.appleURL.clear();
    state.url.clear();
    state.state = QStringLiteral("idle");
    state.position = 0;
    state.duration = 0;
    state.pending = false;
    state.metaLoading = false;
    if (youtubeCache_ && (!blank(youtubeCache_->artURL) || !blank(youtubeCache_->artPath))) {
        state.artURL = youtubeCache_->artURL;
        state.artPath = youtubeCache_->artPath;
    } else {
        state.artPath = QLatin1String(artworkClearMarker);
        state.artURL.clear();
    }
    setDisplayState(state);
}

} // namespace larkspin
