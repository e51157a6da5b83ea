#include "nowplaying/NowPlayingService.h"

#include "settings/SettingsStore.h"
#include "nowplaying/SpotifyFlagStore.h"
#include "sources/localfiles/LocalFilesPlayback.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "sources/spotify/SpotifyAppPolicy.h"
#include "sources/subsonic/SubsonicPlayback.h"

namespace larkspin {

namespace {

constexpr char kSpotifyLog[] = "spotify-bridge";

bool isTransport(PlayerAction action)
{
    return action == PlayerAction::prev || action == PlayerAction::toggle || action == PlayerAction::next
        || action == PlayerAction::resume;
}

} // namespace

void NowPlayingService::send(PlayerAction action)
{
    ++youtubeSeekRecoveryGeneration_;
    surfaceDeadButtonFeedbackIfNeeded(action);
    switch (playbackSource_) {
    case PlaybackSource::music:
        handleMusicAction(action);
        break;
    case PlaybackSource::subsonic:
        handleSubsonicAction(action);
        break;
    case PlaybackSource::spotify:
        handleSpotifyAction(action);
        break;
    case PlaybackSource::localFiles:
        handleLocalFilesAction(action);
        break;
    case PlaybackSource::youtube:
        handleYouTubeAction(action);
        break;
    }
}

void NowPlayingService::surfaceDeadButtonFeedbackIfNeeded(PlayerAction action)
{
    if (!isTransport(action)) {
        return;
    }
    switch (playbackSource_) {
    case PlaybackSource::youtube:
        if (youtubeStatus_ == YouTubeModeStatus::noTab && !chromeYouTubeStatus(YouTubeModeStatus::noTab)) {
            showTransientStatus({QStringLiteral("YouTube isn't connected"),
                                 QStringLiteral("Open YouTube and play to continue"),
                                 StatusDisplay::OpenAction::openYouTube, false});
        }
        break;
    case PlaybackSource::music:
        if (displayState_.track.trimmed().isEmpty()) {
            showTransientStatus({QStringLiteral("Nothing selected to play"),
                                 QStringLiteral("Pick a song, or play in Music"), std::nullopt, false});
        }
        break;
    case PlaybackSource::spotify:
        if (!spotifyApp_.isRunning() && !settings_.spotifyBackgroundLaunchEnabled()) {
            showTransientStatus({QStringLiteral("Spotify isn't connected"),
                QStringLiteral("Open Spotify to use it here"), StatusDisplay::OpenAction::openSpotify, false});
        }
        break;
    case PlaybackSource::subsonic:
    case PlaybackSource::localFiles:
        break;
    }
}

std::optional<StatusDisplay> NowPlayingService::chromeYouTubeStatus(YouTubeModeStatus) const
{
    // The Chromium lines wait for the YouTube bridge's browser routing;
    // without it the Safari lines apply.
    return std::nullopt;
}

void NowPlayingService::handleMusicAction(PlayerAction)
{
    // Waits for the Music controller.
}

void NowPlayingService::handleYouTubeAction(PlayerAction)
{
    // Waits for the YouTube bridge and controller.
}

void NowPlayingService::handleSubsonicAction(PlayerAction action)
{
    PlayerState pending = displayState_;
    pending.pending = true;
    setDisplayState(pending);
    switch (action) {
    case PlayerAction::prev:
        subsonic_.previous();
        break;
    case PlayerAction::toggle:
        subsonic_.togglePlayPause();
        break;
    case PlayerAction::next:
        subsonic_.next();
        break;
    case PlayerAction::resume:
        subsonic_.scheduleHealthCheck(QStringLiteral("resume"), false);
        if (subsonic_.currentItemFailed()) {
            subsonic_.playCurrentTrack(std::nullopt);
        } else {
            subsonic_.play();
            subsonic_.publishStateChange(QStringLiteral("resume"));
        }
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
    startStoreFollowUpPolls(PlaybackSource::subsonic);
}

void NowPlayingService::handleLocalFilesAction(PlayerAction action)
{
    PlayerState pending = displayState_;
    pending.pending = true;
    setDisplayState(pending);
    switch (action) {
    case PlayerAction::prev:
        localFiles_.previous();
        break;
    case PlayerAction::toggle:
        localFiles_.togglePlayPause();
        break;
    case PlayerAction::next:
        localFiles_.next();
        break;
    case PlayerAction::resume:
        localFiles_.resume();
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
    startStoreFollowUpPolls(PlaybackSource::localFiles);
}

void NowPlayingService::applyOptimisticTransportState(PlayerAction action, bool remember)
{
    QString next;
    if (action == PlayerAction::toggle) {
        next = displayState_.state == QLatin1String("playing") ? QStringLiteral("paused") : QStringLiteral("playing");
    } else if (action == PlayerAction::resume) {
        next = QStringLiteral("playing");
    } else {
        return;
    }
    if (next == displayState_.state) {
        return;
    }
    PlayerState state = displayState_;
    state.state = next;
    state.updated = nowMs();
    setDisplayState(state);
    // The next reading must replace the prediction even when the source
    // reports what it reported before the command.
    lastSignature_.reset();
    if (remember) {
        youtubeOptimisticState_ = next;
        youtubeOptimisticAtMs_ = state.updated;
    }
}

void NowPlayingService::handleSpotifyAction(PlayerAction action)
{
    applyOptimisticTransportState(action, false);
    const bool step = action == PlayerAction::prev || action == PlayerAction::next;
    if (step && queueTransportHandler_ && queueTransportHandler_(action)) {
        log(QStringLiteral("spotify action=") + toString(action) + QStringLiteral(" handled by queue"),
            QLatin1String(kSpotifyLog));
        return;
    }
    if (!spotifyApp_.isRunning()) {
        SpotifyAppControl::LaunchIntent intent;
        intent.kind = action == PlayerAction::toggle || action == PlayerAction::resume
            ? SpotifyAppControl::LaunchIntent::Kind::play
            : SpotifyAppControl::LaunchIntent::Kind::connect;
        if (!spotifyApp_.ensureRunningForUserIntent(intent)) {
            log(QStringLiteral("spotify action=") + toString(action)
                    + QStringLiteral(" deferred/dropped — app not running"),
                QLatin1String(kSpotifyLog));
            return;
        }
    }
    switch (action) {
    case PlayerAction::prev:
        spotifyApp_.clearPendingIntent(QStringLiteral("prev"));
        spotifyApp_.runTransport(QStringLiteral("previous track"));
        break;
    case PlayerAction::next:
        spotifyApp_.clearPendingIntent(QStringLiteral("next"));
        spotifyApp_.runTransport(QStringLiteral("next track"));
        break;
    case PlayerAction::toggle:
        spotifyApp_.playPause();
        break;
    case PlayerAction::resume:
        spotifyApp_.setPendingIntent(SpotifyAppControl::TransportIntent::playing, nowMs());
        spotifyApp_.runTransport(QStringLiteral("play"));
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        break;
    }
    startSpotifyFollowUpPolls(Clock::Duration(400), Clock::Duration(900));
}

void NowPlayingService::playSpotifyTrack(const QString& uri, const QString& title, const QString& artist,
                                         const QString& artworkURL)
{
    if (playbackSource_ != PlaybackSource::spotify || !SpotifyAppPolicy::isValidTrackURI(uri)) {
        return;
    }
    SpotifyAppControl::LaunchIntent intent;
    intent.kind = SpotifyAppControl::LaunchIntent::Kind::play;
    intent.uri = uri;
    if (spotifyApp_.isRunning() || spotifyApp_.ensureRunningForUserIntent(intent)) {
        const QString artwork = SpotifyAppPolicy::safeArtworkURL(artworkURL).value_or(QString());
        PlayerState state = displayState_;
        state.track = title;
        state.artist = artist;
        state.album.clear();
        state.state = QStringLiteral("playing");
        state.artPath = artwork.isEmpty() ? QString(QLatin1String(artworkClearMarker)) : QString();
        state.artURL = artwork;
        state.url = uri;
        state.position = 0;
        state.duration = 0;
        state.updated = nowMs();
        state.pending = true;
        setDisplayState(state);
        spotifyApp_.playTrack(uri);
        startSpotifyFollowUpPolls(Clock::Duration(700), Clock::Duration(1300));
        return;
    }
    if (settings_.spotifyBackgroundLaunchEnabled()) {
        PlayerState state = displayState_;
        state.track = title;
        state.artist = artist;
        state.url = uri;
        state.pending = true;
        state.updated = nowMs();
        setDisplayState(state);
    }
}

bool NowPlayingService::isSpotifyTransportUnavailable() const
{
    return playbackSource_ == PlaybackSource::spotify && !spotifyApp_.isRunning() && !spotifyApp_.isStartingUp()
        && !settings_.spotifyBackgroundLaunchEnabled();
}

void NowPlayingService::showSpotifyFirstDetectionHintIfNeeded()
{
    if (!settings_.spotifyEnabled() || !spotifyApp_.isRunning() || flags_.detectedOnce()) {
        return;
    }
    flags_.setDetectedOnce();
    spotifyHintMessage_ = QStringLiteral("Spotify is now in your sources");
    emit spotifyHintMessageChanged();
    log(QStringLiteral("first spotify app detection; showing one-shot hint"), QLatin1String(kSpotifyLog));
    detach([this](std::stop_token token) { return clearSpotifyHintAfterDelay(token); });
}

QCoro::Task<void> NowPlayingService::clearSpotifyHintAfterDelay(std::stop_token token)
{
    co_await clock_.sleep(std::chrono::seconds(8), token);
    if (token.stop_requested()) {
        co_return;
    }
    spotifyHintMessage_.reset();
    emit spotifyHintMessageChanged();
}

} // namespace larkspin
