#include "sources/subsonic/SubsonicStore.h"

#include "core/AppNotifications.h"
#include "core/async/Clock.h"
#include "sources/localfiles/LocalPlaybackPolicy.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "sources/subsonic/SubsonicStreamRelay.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace LP = SubsonicLibraryPolicy;

void SubsonicStore::attachPlayer()
{
    if (!player_) {
        return;
    }
    player_->setParent(nullptr); // owned through player_
    connect(player_.get(), &LocalAudioPlayer::itemReady, this, &SubsonicStore::onPlayerItemReady);
    connect(player_.get(), &LocalAudioPlayer::itemFailed, this, &SubsonicStore::onPlayerItemFailed);
    connect(player_.get(), &LocalAudioPlayer::itemFinished, this, &SubsonicStore::onPlayerItemFinished);
    connect(player_.get(), &LocalAudioPlayer::seekCompleted, this, &SubsonicStore::onPlayerSeekCompleted);
}

// ---- State and snapshot

std::optional<Track> SubsonicStore::currentEntry() const
{
    if (currentTrack_) {
        return currentTrack_;
    }
    if (queueIndex_ >= 0 && queueIndex_ < queue_.size()) {
        return queue_[queueIndex_];
    }
    return std::nullopt;
}

std::optional<Track> SubsonicStore::currentTrackForUI() const
{
    return currentEntry();
}

QString SubsonicStore::coverMarker(const Track& track) const
{
    if (!track.artworkURL.trimmed().isEmpty()) {
        return track.artworkURL;
    }
    const auto meta = songMetadataByID_.constFind(track.id);
    const QString cover = meta != songMetadataByID_.cend() ? meta->coverArt.value_or(QString()).trimmed() : QString();
    return cover.isEmpty() ? QString() : LP::coverMarkerPrefix + cover;
}

void SubsonicStore::setActiveIds(std::optional<QString> playlistId, std::optional<QString> trackId)
{
    if (activePlaylistId_ != playlistId || activeTrackId_ != trackId) {
        activePlaylistId_ = std::move(playlistId);
        activeTrackId_ = std::move(trackId);
        emit activeIdsChanged();
    }
}

bool SubsonicStore::isPlaying() const
{
    return player_ && player_->isPlaying();
}

bool SubsonicStore::currentItemFailed() const
{
    return currentItem_ && failedItem_ == currentItem_;
}

PlayerState SubsonicStore::snapshotPlayerState() const
{
    const std::optional<Track> t = currentEntry();
    PlayerState state;
    const bool hasItem = player_ && player_->currentItem().has_value();
    if (isPlaying()) {
        state.state = QStringLiteral("playing");
    } else if (isStartingStream_ && t) {
        state.state = QStringLiteral("playing");
    } else if (hasItem) {
        state.state = QStringLiteral("paused");
    } else {
        state.state = QStringLiteral("idle");
    }
    if (t) {
        state.track = t->title;
        state.artist = t->artist;
    }
    if (!currentAlbum_.isEmpty()) {
        state.album = currentAlbum_;
    } else if (t) {
        state.album = songMetadataByID_.value(t->id).album.value_or(QString());
    }
    state.artURL = currentArtURL_;
    state.appleURL = currentAppleURL_;
    if (t && !t->id.isEmpty()) {
        state.url = LP::sourcePrefix + t->id;
        state.refreshURL = state.url;
    }
    const double position = hasItem ? player_->currentTime() : 0;
    state.position = std::isfinite(position) ? position : 0;
    const double itemDuration = hasItem ? player_->currentItemDuration() : 0;
    state.duration = std::isfinite(itemDuration) && itemDuration > 0 ? itemDuration : currentTrackDuration_;
    state.updated = clock_.nowMs();
    state.pending = isStartingStream_ && t.has_value();
    state.metaLoading = t.has_value() && currentArtURL_.trimmed().isEmpty() && isStartingStream_;
    state.userVisible = true;
    state.userHidden = false;
    return state;
}

void SubsonicStore::publishStateChange(const QString& reason)
{
    const PlayerState snapshot = snapshotPlayerState();
    if (notifications_) {
        emit notifications_->subsonicStateChanged(
            this,
            AppNotifications::subsonicUserInfo(reason, currentTrack_ ? currentTrack_->id : QString(),
                                               currentTrack_ ? currentTrack_->artworkURL : QString(), currentArtURL_),
            snapshot);
    }
    log(QStringLiteral("subsonic: state changed reason=%1 state=%2 hasTrack=%3 hasArtwork=%4")
            .arg(reason, snapshot.state, snapshot.track.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"),
                 snapshot.artURL.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
}

// ---- Transport

void SubsonicStore::play()
{
    if (player_) {
        player_->play();
    }
}

void SubsonicStore::togglePlayPause()
{
    scheduleHealthCheck(QStringLiteral("toggle"), false);
    if (isPlaying()) {
        player_->pause();
    } else if (currentItemFailed()) {
        playCurrentTrack(std::nullopt);
        return;
    } else {
        play();
    }
    publishStateChange(QStringLiteral("toggle"));
}

void SubsonicStore::resume()
{
    scheduleHealthCheck(QStringLiteral("resume"), false);
    if (currentItemFailed()) {
        playCurrentTrack(std::nullopt);
        return;
    }
    play();
    publishStateChange(QStringLiteral("resume"));
}

void SubsonicStore::pause()
{
    if (isPlaying()) {
        player_->pause();
        publishStateChange(QStringLiteral("pause"));
    }
}

void SubsonicStore::next()
{
    scheduleHealthCheck(QStringLiteral("next"), false);
    if (queue_.isEmpty()) {
        return;
    }
    if (queueIndex_ + 1 >= queue_.size()) {
        deactivatePlaylistPlayback();
        return;
    }
    ++queueIndex_;
    setActiveIds(activePlaylistId_, queue_[queueIndex_].id);
    publishStateChange(QStringLiteral("next-selected"));
    playCurrentTrack(std::nullopt);
}

void SubsonicStore::previous()
{
    scheduleHealthCheck(QStringLiteral("previous"), false);
    if (queue_.isEmpty()) {
        return;
    }
    if (queueIndex_ - 1 >= 0 && queueIndex_ - 1 < queue_.size()) {
        --queueIndex_;
        setActiveIds(activePlaylistId_, queue_[queueIndex_].id);
        publishStateChange(QStringLiteral("prev-selected"));
        playCurrentTrack(std::nullopt);
        return;
    }
    if (player_) {
        player_->seek(0);
    }
    publishStateChange(QStringLiteral("prev-restart"));
}

void SubsonicStore::seek(double seconds)
{
    double itemDuration = player_ && player_->currentItem() ? player_->currentItemDuration() : 0;
    if (!std::isfinite(itemDuration)) {
        itemDuration = 0;
    }
    const double target = LocalPlaybackPolicy::seekTarget(seconds, std::max(itemDuration, currentTrackDuration_));
    if (player_) {
        player_->seek(target); // "seek" is published when the player reports completion
    } else {
        publishStateChange(QStringLiteral("seek"));
    }
}

void SubsonicStore::onPlayerSeekCompleted()
{
    publishStateChange(QStringLiteral("seek"));
}

// ---- Starting a queue

void SubsonicStore::play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex)
{
    activatePlaylist(playlist, track, playlistIndex);
    playCurrentTrack(std::nullopt);
}

void SubsonicStore::activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex)
{
    transientQueueTitle_.reset();
    queue_ = playlist.items;
    if (startIndex && *startIndex >= 0 && *startIndex < queue_.size()) {
        queueIndex_ = *startIndex;
    } else {
        const auto found = std::find_if(queue_.cbegin(), queue_.cend(), [&](const Track& t) { return t.id == track.id; });
        queueIndex_ = found != queue_.cend() ? int(found - queue_.cbegin()) : 0;
    }
    setActiveIds(playlist.id, track.id);
    publishStateChange(QStringLiteral("activate-playlist"));
}

void SubsonicStore::playQueue(const QList<Track>& tracks, int startIndex, std::optional<QString> title)
{
    if (tracks.isEmpty()) {
        return;
    }
    queue_ = tracks;
    queueIndex_ = startIndex >= 0 && startIndex < tracks.size() ? startIndex : 0;
    setActiveIds(std::nullopt, queue_[queueIndex_].id);
    transientQueueTitle_ = std::move(title);
    publishStateChange(QStringLiteral("transient-queue-start"));
    playCurrentTrack(std::nullopt);
}

void SubsonicStore::deactivatePlaylistPlayback()
{
    setActiveIds(std::nullopt, std::nullopt);
    queue_.clear();
    queueIndex_ = 0;
    transientQueueTitle_.reset();
    isStartingStream_ = false;
    stopPlayback();
    publishStateChange(QStringLiteral("deactivate-playback"));
}

void SubsonicStore::stopPlayback()
{
    if (player_) {
        player_->pause();
        player_->removeAllItems();
    }
    // Nothing of the old items remains in the player, so nothing stays
    // preloaded either (the next stream start would clear it anyway).
    preloadedItem_.reset();
    preloadedTrack_.reset();
    if (!currentStreamURL_.isEmpty()) {
        relay_->forget(currentStreamURL_);
        currentStreamURL_.clear();
    }
    if (!preloadedStreamURL_.isEmpty()) {
        relay_->forget(preloadedStreamURL_);
        preloadedStreamURL_.clear();
    }
    currentItem_.reset();
    failedItem_.reset();
    handledFailedItem_.reset();
    pendingResumeSeek_.reset();
    isStartingStream_ = false;
}

// ---- Choosing and starting a song

void SubsonicStore::playCurrentTrack(std::optional<double> resumeAt)
{
    scheduleHealthCheck(QStringLiteral("play-current"), false);
    if (queue_.isEmpty() || queueIndex_ < 0 || queueIndex_ >= queue_.size()) {
        return;
    }
    const Track t = queue_[queueIndex_];
    if (streamRetryTrackID_ && *streamRetryTrackID_ != t.id) {
        streamRetryTrackID_.reset();
    }
    ++songGeneration_;
    currentTrack_ = t;
    const auto meta = songMetadataByID_.constFind(t.id);
    const bool hasMeta = meta != songMetadataByID_.cend();
    currentAlbum_ = hasMeta ? meta->album.value_or(QString()) : QString();
    currentTrackDuration_ = hasMeta && meta->duration ? double(*meta->duration) : 0;
    currentArtURL_.clear();
    currentAppleURL_.clear();
    isStartingStream_ = true;
    publishStateChange(QStringLiteral("play-current-selected"));

    const QString marker = coverMarker(t);
    const bool metadataCover = hasMeta && !meta->coverArt.value_or(QString()).trimmed().isEmpty();
    log(QStringLiteral("subsonic: selected track artworkConfigured=%1 metadataCover=%2")
            .arg(marker.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"),
                 metadataCover ? QStringLiteral("true") : QStringLiteral("false")));
    startArtworkStep(t, true);
    // The stream is set up at once, so a newer choice always replaces an
    // older one and never the other way round.
    startStream(t, resumeAt);
}

void SubsonicStore::startStream(const Track& track, std::optional<double> resumeAt)
{
    const SubsonicResult<QUrl> address =
        client_->makeURL(QStringLiteral("stream"), false, {{QStringLiteral("id"), track.id}});
    std::optional<SubsonicClientError> failure;
    QUrl relayed;
    if (!address) {
        failure = address.error();
    } else if (address->isLocalFile()) {
        failure = SubsonicClientError::make(SubsonicClientError::Kind::invalidServerURL);
    } else {
        relayed = relay_->relayURL(*address);
        if (relayed.isEmpty()) {
            failure = SubsonicClientError::network(0, QStringLiteral("The stream could not be prepared."));
        }
    }
    if (failure) {
        isStartingStream_ = false;
        setConnectionState(ConnectionState::error(failure->description()));
        publishStateChange(QStringLiteral("stream-error"));
        log(QStringLiteral("subsonic: playback failed ") + failure->logSuffix());
        return;
    }

    // replaceCurrentItem: the old items, their relays and the preload go.
    failedItem_.reset();
    handledFailedItem_.reset();
    pendingResumeSeek_.reset();
    if (!currentStreamURL_.isEmpty()) {
        relay_->forget(currentStreamURL_);
    }
    if (!preloadedStreamURL_.isEmpty()) {
        relay_->forget(preloadedStreamURL_);
        preloadedStreamURL_.clear();
    }
    preloadedItem_.reset();
    preloadedTrack_.reset();
    currentStreamURL_ = relayed;
    if (player_) {
        currentItem_ = player_->setCurrentItem(relayed.toString(QUrl::FullyEncoded));
    }
    if (localTrackChanged_) {
        localTrackChanged_();
    }
    if (resumeAt && *resumeAt > 1.0) {
        pendingResumeSeek_ = *resumeAt;
    }
    play();
    isStartingStream_ = false;
    setConnectionState(ConnectionState::connected());
    publishStateChange(QStringLiteral("stream-started"));
    scrobbledCurrentTrack_ = false;
    preloadNextForGapless();
    sendScrobble(track.id, false);
}

void SubsonicStore::sendScrobble(const QString& id, bool submission)
{
    [](SubsonicClient* client, QString id, bool submission) -> QCoro::Task<> {
        co_await client->requestJSON(QStringLiteral("scrobble"),
                                     {{QStringLiteral("id"), id},
                                      {QStringLiteral("submission"),
                                       submission ? QStringLiteral("true") : QStringLiteral("false")}});
    }(client_.get(), id, submission);
}

void SubsonicStore::dropPreload()
{
    if (player_ && preloadedItem_) {
        player_->removeNextItem();
    }
    if (!preloadedStreamURL_.isEmpty()) {
        relay_->forget(preloadedStreamURL_);
        preloadedStreamURL_.clear();
    }
    preloadedItem_.reset();
    preloadedTrack_.reset();
}

void SubsonicStore::preloadNextForGapless()
{
    dropPreload();
    if (queueIndex_ + 1 < 0 || queueIndex_ + 1 >= queue_.size() || !player_ || !currentItem_) {
        return;
    }
    const Track n = queue_[queueIndex_ + 1];
    const SubsonicResult<QUrl> address =
        client_->makeURL(QStringLiteral("stream"), false, {{QStringLiteral("id"), n.id}});
    if (!address || address->isLocalFile()) {
        return;
    }
    const QUrl relayed = relay_->relayURL(*address);
    if (relayed.isEmpty()) {
        return;
    }
    preloadedStreamURL_ = relayed;
    preloadedItem_ = player_->setNextItem(relayed.toString(QUrl::FullyEncoded));
    preloadedTrack_ = n;
}

// ---- Player reports

void SubsonicStore::onPlayerItemReady(LocalAudioPlayer::ItemId item)
{
    if (item != currentItem_) {
        return;
    }
    consecutiveStreamFailures_ = 0;
    if (pendingResumeSeek_ && player_) {
        const double at = *pendingResumeSeek_;
        pendingResumeSeek_.reset();
        player_->seek(at);
    }
}

void SubsonicStore::onPlayerItemFinished(LocalAudioPlayer::ItemId item)
{
    if (item != currentItem_) {
        return;
    }
    if (queueIndex_ >= 0 && queueIndex_ < queue_.size() && !scrobbledCurrentTrack_) {
        scrobbledCurrentTrack_ = true;
        sendScrobble(queue_[queueIndex_].id, true);
    }
    const bool gapless = preloadedItem_ && preloadedTrack_ && player_ && player_->containsItem(*preloadedItem_)
                         && queueIndex_ + 1 >= 0 && queueIndex_ + 1 < queue_.size();
    if (!gapless) {
        next();
        return;
    }
    if (queue_[queueIndex_ + 1].id != preloadedTrack_->id) {
        next();
        return;
    }
    ++queueIndex_;
    const Track t = *preloadedTrack_;
    setActiveIds(activePlaylistId_, t.id);
    if (!currentStreamURL_.isEmpty()) {
        relay_->forget(currentStreamURL_);
    }
    currentStreamURL_ = preloadedStreamURL_;
    preloadedStreamURL_.clear();
    currentItem_ = preloadedItem_;
    preloadedItem_.reset();
    preloadedTrack_.reset();
    failedItem_.reset();
    handledFailedItem_.reset();
    pendingResumeSeek_.reset();
    scrobbledCurrentTrack_ = false;
    ++songGeneration_;
    currentTrack_ = t;
    const auto meta = songMetadataByID_.constFind(t.id);
    const bool hasMeta = meta != songMetadataByID_.cend();
    currentAlbum_ = hasMeta ? meta->album.value_or(QString()) : QString();
    currentTrackDuration_ = hasMeta && meta->duration ? double(*meta->duration) : 0;
    currentArtURL_.clear();
    currentAppleURL_.clear();
    resolveArtworkForCurrentTrack(t);
    publishStateChange(QStringLiteral("gapless-advance"));
    sendScrobble(t.id, false);
    preloadNextForGapless();
}

void SubsonicStore::onPlayerItemFailed(LocalAudioPlayer::ItemId item)
{
    if (item != currentItem_) {
        return; // a preloaded item's failure is reported again once it is current
    }
    failedItem_ = item;
    if (handledFailedItem_ == item) {
        return;
    }
    handledFailedItem_ = item;
    log(QStringLiteral("subsonic: stream item failed err=QtMultimedia:0"));
    ++consecutiveStreamFailures_;
    if (consecutiveStreamFailures_ >= maxConsecutiveStreamFailures) {
        consecutiveStreamFailures_ = 0;
        streamRetryTrackID_.reset();
        stopPlayback();
        setConnectionState(ConnectionState::error(
            QStringLiteral("Songs from the server could not be played. Is the server still running?")));
        publishStateChange(QStringLiteral("stream-failed-repeatedly"));
        return;
    }
    if (queueIndex_ < 0 || queueIndex_ >= queue_.size()) {
        return;
    }
    const QString id = queue_[queueIndex_].id;
    if (streamRetryTrackID_ == id) {
        streamRetryTrackID_.reset();
        if (queueIndex_ + 1 < queue_.size()) {
            next();
        } else {
            stopPlayback();
            publishStateChange(QStringLiteral("stream-failed"));
        }
        return;
    }
    streamRetryTrackID_ = id;
    const double at = player_ ? player_->currentTime() : 0;
    playCurrentTrack(std::isfinite(at) ? std::optional<double>(at) : std::nullopt);
}

// ---- Queue edits

bool SubsonicStore::jumpToQueueIndex(int index)
{
    if (index < 0 || index >= queue_.size()) {
        return false;
    }
    queueIndex_ = index;
    setActiveIds(activePlaylistId_, queue_[index].id);
    publishStateChange(QStringLiteral("queue-jump"));
    playCurrentTrack(std::nullopt);
    return true;
}

bool SubsonicStore::removeFromQueue(int index)
{
    if (index < 0 || index >= queue_.size() || index == queueIndex_) {
        return false;
    }
    queue_.removeAt(index);
    if (index < queueIndex_) {
        --queueIndex_;
    }
    preloadNextForGapless();
    publishStateChange(QStringLiteral("queue-remove"));
    return true;
}

bool SubsonicStore::moveInQueue(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= queue_.size() || to >= queue_.size()) {
        return false;
    }
    queue_.move(from, to);
    queueIndex_ = static_cast<int>(LocalPlaybackPolicy::indexAfterMove(queueIndex_, from, to));
    preloadNextForGapless();
    publishStateChange(QStringLiteral("queue-reorder"));
    return true;
}

bool SubsonicStore::enqueueLast(const Track& track)
{
    if (queue_.isEmpty()) {
        return false;
    }
    queue_.append(track);
    if (queue_.size() - 1 == queueIndex_ + 1) {
        preloadNextForGapless();
    }
    publishStateChange(QStringLiteral("queue-add"));
    return true;
}

// ---- Speed and volume

bool SubsonicStore::engineIsMuted() const
{
    return player_ && player_->isMuted();
}

double SubsonicStore::engineRate() const
{
    return player_ ? player_->speed() : 1.0;
}

void SubsonicStore::setEngineRate(double rate)
{
    if (player_) {
        player_->setSpeed(LocalPlaybackPolicy::clampRate(rate));
    }
}

double SubsonicStore::engineVolume() const
{
    return player_ ? LocalPlaybackPolicy::clampVolume(player_->volume()) : 1.0;
}

void SubsonicStore::setEngineVolume(double volume)
{
    if (!player_) {
        return;
    }
    const double clamped = LocalPlaybackPolicy::clampVolume(volume);
    if (std::abs(clamped - player_->volume()) >= 0.001) {
        player_->setVolume(clamped);
        publishStateChange(QStringLiteral("volume"));
    }
}

} // namespace larkspin
