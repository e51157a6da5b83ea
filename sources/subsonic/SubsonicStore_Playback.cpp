#include "sources/subsonic/SubsonicStore.h"

#include "core/async/Clock.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "sources/subsonic/SubsonicStreamRelay.h"
#include "sources/subsonic/SubsonicStreamSource.h"

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace LP = SubsonicLibraryPolicy;

void SubsonicStore::attachPlayer(std::unique_ptr<LocalAudioPlayer> player, std::function<void()> trackChanged)
{
    QueuePlayer::Source source = subsonicStreamSource(
        connection_->client(), *relay_, [this](const SubsonicClientError& error) { streamFailure_ = error; });
    source.opened = std::move(trackChanged);
    player_ = std::make_unique<QueuePlayer>(std::move(player), std::move(source));
    connect(player_.get(), &QueuePlayer::currentFailed, this, &SubsonicStore::onPlayerItemFailed);
    connect(player_.get(), &QueuePlayer::currentFinished, this, &SubsonicStore::onPlayerItemFinished);
    connect(player_.get(), &QueuePlayer::seekCompleted, this, [this] { publishStateChange(QStringLiteral("seek")); });
    connect(player_.get(), &QueuePlayer::volumeChanged, this, [this] { publishStateChange(QStringLiteral("volume")); });
    connect(player_.get(), &QueuePlayer::rateChanged, this, [this] { publishStateChange(QStringLiteral("rate")); });
}

// ---- State and snapshot

std::optional<Track> SubsonicStore::currentEntry() const
{
    if (currentTrack_) {
        return currentTrack_;
    }
    return player_->entry();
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
    const QHash<QString, SubsonicSong>& songs = library_->songMetadataByID();
    const auto meta = songs.constFind(track.id);
    const QString cover = meta != songs.cend() ? meta->coverArt.value_or(QString()).trimmed() : QString();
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
    return player_->isPlaying();
}

bool SubsonicStore::currentItemFailed() const
{
    return player_->currentItemFailed();
}

PlayerState SubsonicStore::snapshotPlayerState() const
{
    const std::optional<Track> t = currentEntry();
    PlayerState state;
    const bool hasItem = player_->hasItem();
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
        state.album = library_->songMetadataByID().value(t->id).album.value_or(QString());
    }
    state.artURL = currentArtURL_;
    state.appleURL = currentAppleURL_;
    if (t && !t->id.isEmpty()) {
        state.url = LP::sourcePrefix + t->id;
        state.refreshURL = state.url;
    }
    const double position = player_->position();
    state.position = std::isfinite(position) ? position : 0;
    const double itemDuration = player_->itemDuration();
    state.duration = std::isfinite(itemDuration) && itemDuration > 0 ? itemDuration : currentTrackDuration_;
    state.updated = clock_.nowMs();
    state.rate = player_->engineRate();
    state.pending = isStartingStream_ && t.has_value();
    state.metaLoading = t.has_value() && currentArtURL_.trimmed().isEmpty() && isStartingStream_;
    state.userVisible = true;
    state.userHidden = false;
    return state;
}

void SubsonicStore::publishStateChange(const QString& reason)
{
    const PlayerState snapshot = snapshotPlayerState();
    reportState(reason, snapshot);
    connection_->log(QStringLiteral("subsonic: state changed reason=%1 state=%2 hasTrack=%3 hasArtwork=%4")
            .arg(reason, snapshot.state, snapshot.track.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"),
                 snapshot.artURL.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
}

// ---- Transport

void SubsonicStore::play()
{
    player_->play();
}

void SubsonicStore::sourceSelected()
{
    connection_->scheduleHealthCheck(QStringLiteral("source-switch"), true);
}

void SubsonicStore::restoreSong(const PlayerState& restored)
{
    const QString id = SubsonicLibrary::normalizedSongID(restored.url);
    if (currentTrack_ || !player_->queue().isEmpty() || !restored.url.trimmed().startsWith(LP::sourcePrefix)
        || id.isEmpty() || restored.track.trimmed().isEmpty()) {
        return;
    }
    SubsonicSong song;
    song.id = id;
    song.title = restored.track;
    song.artist = restored.artist;
    currentTrack_ = LP::mapSongToTrack(song);
    currentAlbum_ = restored.album;
    currentTrackDuration_ = std::max(0.0, restored.duration);
    // The snapshot now names the song itself, so it keeps its cover too.
    currentArtURL_ = restored.artURL;
    currentAppleURL_ = restored.appleURL;
}

bool SubsonicStore::reopenCurrentSong()
{
    if (player_->queue().isEmpty() && currentTrack_) {
        player_->setQueue({*currentTrack_}, 0);
        setActiveIds(std::nullopt, currentTrack_->id);
    }
    if (!player_->entry()) {
        return false;
    }
    playCurrentTrack(std::nullopt);
    return true;
}

void SubsonicStore::togglePlayPause()
{
    connection_->scheduleHealthCheck(QStringLiteral("toggle"), false);
    if (isPlaying()) {
        player_->pause();
    } else if (player_->needsOpening() && reopenCurrentSong()) {
        return;
    } else {
        play();
    }
    publishStateChange(QStringLiteral("toggle"));
}

void SubsonicStore::resume()
{
    connection_->scheduleHealthCheck(QStringLiteral("resume"), false);
    if (player_->needsOpening() && reopenCurrentSong()) {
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
    connection_->scheduleHealthCheck(QStringLiteral("next"), false);
    if (player_->queue().isEmpty()) {
        return;
    }
    if (!player_->hasNext()) {
        deactivatePlaylistPlayback();
        return;
    }
    player_->jump(player_->index() + 1);
    setActiveIds(activePlaylistId_, player_->entry()->id);
    publishStateChange(QStringLiteral("next-selected"));
    playCurrentTrack(std::nullopt);
}

void SubsonicStore::previous()
{
    connection_->scheduleHealthCheck(QStringLiteral("previous"), false);
    if (player_->queue().isEmpty()) {
        return;
    }
    if (player_->jump(player_->index() - 1)) {
        setActiveIds(activePlaylistId_, player_->entry()->id);
        publishStateChange(QStringLiteral("prev-selected"));
        playCurrentTrack(std::nullopt);
        return;
    }
    player_->seek(0, 0);
    publishStateChange(QStringLiteral("prev-restart"));
}

void SubsonicStore::seek(double seconds)
{
    // "seek" is published when the player reports completion.
    if (!player_->seek(seconds, currentTrackDuration_)) {
        publishStateChange(QStringLiteral("seek"));
    }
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
    const QList<Track>& items = playlist.items;
    qsizetype index = 0;
    if (startIndex && *startIndex >= 0 && *startIndex < items.size()) {
        index = *startIndex;
    } else {
        const auto found = std::find_if(items.cbegin(), items.cend(), [&](const Track& t) { return t.id == track.id; });
        index = found != items.cend() ? found - items.cbegin() : 0;
    }
    player_->setQueue(items, index);
    setActiveIds(playlist.id, track.id);
    publishStateChange(QStringLiteral("activate-playlist"));
}

void SubsonicStore::playQueue(const QList<Track>& tracks, int startIndex, std::optional<QString> title)
{
    if (tracks.isEmpty()) {
        return;
    }
    player_->setQueue(tracks, startIndex);
    setActiveIds(std::nullopt, player_->entry()->id);
    transientQueueTitle_ = std::move(title);
    publishStateChange(QStringLiteral("transient-queue-start"));
    playCurrentTrack(std::nullopt);
}

void SubsonicStore::deactivatePlaylistPlayback()
{
    setActiveIds(std::nullopt, std::nullopt);
    transientQueueTitle_.reset();
    isStartingStream_ = false;
    stopPlayback();
    player_->clear();
    publishStateChange(QStringLiteral("deactivate-playback"));
}

std::optional<QString> SubsonicStore::stoppedMessage() const
{
    const SubsonicConnection::ConnectionState& state = connection_->connectionState();
    if (player_->hasItem() || isStartingStream_ || state.kind != SubsonicConnection::ConnectionState::Kind::error) {
        return std::nullopt;
    }
    return state.message;
}

void SubsonicStore::stopPlayback()
{
    player_->stop();
    isStartingStream_ = false;
}

// ---- Choosing and starting a song

void SubsonicStore::playCurrentTrack(std::optional<double> resumeAt)
{
    connection_->scheduleHealthCheck(QStringLiteral("play-current"), false);
    const std::optional<Track> entry = player_->entry();
    if (!entry) {
        return;
    }
    const Track t = *entry;
    if (streamRetryTrackID_ && *streamRetryTrackID_ != t.id) {
        streamRetryTrackID_.reset();
    }
    adoptTrack(t);
    isStartingStream_ = true;
    publishStateChange(QStringLiteral("play-current-selected"));

    const QString marker = coverMarker(t);
    const QHash<QString, SubsonicSong>& songs = library_->songMetadataByID();
    const auto meta = songs.constFind(t.id);
    const bool metadataCover = meta != songs.cend() && !meta->coverArt.value_or(QString()).trimmed().isEmpty();
    connection_->log(QStringLiteral("subsonic: selected track artworkConfigured=%1 metadataCover=%2")
            .arg(marker.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"),
                 metadataCover ? QStringLiteral("true") : QStringLiteral("false")));
    startArtworkStep(t, true);
    // The stream is set up at once, so a newer choice always replaces an
    // older one and never the other way round.
    startStream(t, resumeAt);
}

void SubsonicStore::adoptTrack(const Track& track)
{
    ++songGeneration_;
    currentTrack_ = track;
    const QHash<QString, SubsonicSong>& songs = library_->songMetadataByID();
    const auto meta = songs.constFind(track.id);
    const bool hasMeta = meta != songs.cend();
    currentAlbum_ = hasMeta ? meta->album.value_or(QString()) : QString();
    currentTrackDuration_ = hasMeta && meta->duration ? double(*meta->duration) : 0;
    currentArtURL_.clear();
    currentAppleURL_.clear();
}

void SubsonicStore::startStream(const Track& track, std::optional<double> resumeAt)
{
    // A new stream replaces the old items, their relays and the preload.
    streamFailure_.reset();
    if (!player_->open(resumeAt)) {
        const SubsonicClientError failure = streamFailure_.value_or(
            SubsonicClientError::network(0, QStringLiteral("The stream could not be prepared.")));
        isStartingStream_ = false;
        connection_->setConnectionState(SubsonicConnection::ConnectionState::error(failure.description()));
        publishStateChange(QStringLiteral("stream-error"));
        connection_->log(QStringLiteral("subsonic: playback failed ") + failure.logSuffix());
        return;
    }
    isStartingStream_ = false;
    connection_->setConnectionState(SubsonicConnection::ConnectionState::connected());
    publishStateChange(QStringLiteral("stream-started"));
    scrobbledCurrentTrack_ = false;
    sendScrobble(track.id, false);
}

void SubsonicStore::sendScrobble(const QString& id, bool submission)
{
    [](SubsonicClient* client, QString id, bool submission) -> QCoro::Task<> {
        co_await client->requestJSON(QStringLiteral("scrobble"),
                                     {{QStringLiteral("id"), id},
                                      {QStringLiteral("submission"),
                                       submission ? QStringLiteral("true") : QStringLiteral("false")}});
    }(&connection_->client(), id, submission);
}

// ---- Player reports

void SubsonicStore::onPlayerItemFinished(const Track& finished, bool handedOver)
{
    if (!scrobbledCurrentTrack_) {
        scrobbledCurrentTrack_ = true;
        sendScrobble(finished.id, true);
    }
    if (!handedOver) {
        next();
        return;
    }
    const Track t = *player_->entry();
    setActiveIds(activePlaylistId_, t.id);
    scrobbledCurrentTrack_ = false;
    adoptTrack(t);
    resolveArtworkForCurrentTrack(t);
    publishStateChange(QStringLiteral("gapless-advance"));
    sendScrobble(t.id, false);
}

void SubsonicStore::onPlayerItemFailed(int failuresInARow)
{
    connection_->log(QStringLiteral("subsonic: stream item failed err=GStreamer:0"));
    if (failuresInARow >= maxConsecutiveStreamFailures) {
        player_->forgetFailures();
        streamRetryTrackID_.reset();
        stopPlayback();
        connection_->setConnectionState(SubsonicConnection::ConnectionState::error(
            QStringLiteral("Songs from the server could not be played. Is the server still running?")));
        publishStateChange(QStringLiteral("stream-failed-repeatedly"));
        return;
    }
    const std::optional<Track> entry = player_->entry();
    if (!entry) {
        return;
    }
    if (streamRetryTrackID_ == entry->id) {
        streamRetryTrackID_.reset();
        if (player_->hasNext()) {
            next();
        } else {
            stopPlayback();
            publishStateChange(QStringLiteral("stream-failed"));
        }
        return;
    }
    streamRetryTrackID_ = entry->id;
    const double at = player_->position();
    playCurrentTrack(std::isfinite(at) ? std::optional<double>(at) : std::nullopt);
}

// ---- Queue edits

bool SubsonicStore::jumpToQueueIndex(int index)
{
    if (!player_->jump(index)) {
        return false;
    }
    setActiveIds(activePlaylistId_, player_->entry()->id);
    publishStateChange(QStringLiteral("queue-jump"));
    playCurrentTrack(std::nullopt);
    return true;
}

bool SubsonicStore::removeFromQueue(int index)
{
    if (!player_->remove(index)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-remove"));
    return true;
}

bool SubsonicStore::moveInQueue(int from, int to)
{
    if (!player_->move(from, to)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-reorder"));
    return true;
}

bool SubsonicStore::enqueueLast(const Track& track)
{
    if (!player_->append(track)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-add"));
    return true;
}

} // namespace larkspin
