#include "sources/localfiles/LocalFilesStore.h"

#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalPlaybackPolicy.h"

#include <QFileInfo>

#include <cmath>

namespace larkspin {

namespace {

const QString missingFileMessage = QStringLiteral("A song could not be found on disk. Rescan the folder.");
const QString unplayableMessage = QStringLiteral("A song could not be played and was skipped.");
const QString driveMessage = QStringLiteral("Songs in this folder could not be played. Is the drive still connected?");

} // namespace

std::optional<QString> LocalFilesStore::filePathFor(const Track& track) const
{
    const auto known = pathByID_.constFind(track.id);
    if (known != pathByID_.constEnd() && QFileInfo(*known).isFile()) {
        return *known;
    }
    const QUrl url(track.sourceURL);
    if (url.isValid() && url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return std::nullopt;
}

void LocalFilesStore::setQueueIndex(qsizetype index)
{
    queueIndex_ = index;
    setActiveTrackId(queue_[index].id);
}

void LocalFilesStore::play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex)
{
    setActivePlaylistId(playlist.id);
    queue_ = playlist.items;
    transientQueueTitle_.reset();
    const auto start = LocalFilesPolicy::playlistStartIndex(queue_, track.id, playlistIndex);
    if (!start) {
        queue_ = {track};
    }
    consecutiveFailures_ = 0;
    setQueueIndex(start.value_or(0));
    publishStateChange(QStringLiteral("activate-playlist"));
    playCurrentTrack();
}

void LocalFilesStore::playQueue(const QList<Track>& tracks, qsizetype startIndex, const std::optional<QString>& title)
{
    if (tracks.isEmpty()) {
        return;
    }
    setActivePlaylistId(std::nullopt);
    queue_ = tracks;
    transientQueueTitle_ = title;
    consecutiveFailures_ = 0;
    setQueueIndex(startIndex >= 0 && startIndex < tracks.size() ? startIndex : 0);
    publishStateChange(QStringLiteral("transient-queue-start"));
    playCurrentTrack();
}

void LocalFilesStore::playCurrentTrack()
{
    // Missing files are skipped in a loop; a long run of them (a drive that
    // went away) ends playback instead of walking the whole queue.
    std::optional<QString> filePath;
    int missingInARow = 0;
    while (queueIndex_ >= 0 && queueIndex_ < queue_.size()) {
        filePath = filePathFor(queue_[queueIndex_]);
        if (filePath) {
            break;
        }
        log(QStringLiteral("localfiles: track has no resolvable file, skipping"));
        setScanMessage(missingFileMessage);
        if (++missingInARow >= LocalFilesPolicy::failureLimit) {
            deactivatePlaylistPlayback();
            setScanMessage(driveMessage);
            return;
        }
        if (queueIndex_ + 1 >= queue_.size()) {
            deactivatePlaylistPlayback();
            return;
        }
        setQueueIndex(queueIndex_ + 1);
    }
    if (!filePath) {
        return;
    }
    const Track track = queue_[queueIndex_];
    adoptCurrentTrack(track);

    isStartingPlayback_ = true;
    publishStateChange(QStringLiteral("play-current-selected"));
    replaceCurrentItem(*filePath);
    player_->play();
    isStartingPlayback_ = false;
    publishStateChange(QStringLiteral("stream-started"));

    readyItem_ = player_->currentItem();
    preloadNextForGapless();
    resolveArtwork(track, *filePath);
}

void LocalFilesStore::adoptCurrentTrack(const Track& track)
{
    currentTrack_ = track;
    currentAlbum_ = albumByID_.value(track.id);
    currentTrackDuration_ = durationByID_.value(track.id, 0);
    currentArtPath_.clear();
    currentArtURL_.clear();
    currentAppleURL_.clear();
}

void LocalFilesStore::trackChanged()
{
    if (deps_.localTrackChanged) {
        deps_.localTrackChanged();
    }
}

void LocalFilesStore::replaceCurrentItem(const QString& filePath)
{
    dropPreload();
    observedItem_ = player_->setCurrentItem(filePath);
    lastFailedItem_.reset();
    trackChanged();
}

void LocalFilesStore::dropPreload()
{
    if (preloadedItem_) {
        player_->removeNextItem();
    }
    preloadedItem_.reset();
    preloadedTrack_.reset();
}

void LocalFilesStore::preloadNextForGapless()
{
    dropPreload();
    if (!player_->currentItem() || queueIndex_ + 1 >= queue_.size()) {
        return;
    }
    const Track& nextTrack = queue_[queueIndex_ + 1];
    if (const auto path = filePathFor(nextTrack)) {
        preloadedItem_ = player_->setNextItem(*path);
        preloadedTrack_ = nextTrack;
    }
}

void LocalFilesStore::stopPlayback()
{
    player_->pause();
    readyItem_.reset();
    dropPreload();
    player_->removeAllItems();
    isStartingPlayback_ = false;
    currentTrack_.reset();
    currentArtPath_.clear();
    currentArtURL_.clear();
    currentAppleURL_.clear();
    observedItem_.reset();
}

void LocalFilesStore::handleItemReady(LocalAudioPlayer::ItemId item)
{
    if (readyItem_ == item) {
        readyItem_.reset();
        consecutiveFailures_ = 0;
    }
}

void LocalFilesStore::handleItemFinished(LocalAudioPlayer::ItemId item)
{
    if (observedItem_ != item) {
        return; // an item that is no longer the current one
    }
    const bool gapless = preloadedItem_ && preloadedTrack_ && player_->containsItem(*preloadedItem_) &&
                         queueIndex_ + 1 < queue_.size() && queue_[queueIndex_ + 1].id == preloadedTrack_->id;
    if (!gapless) {
        next();
        return;
    }
    setQueueIndex(queueIndex_ + 1);
    observedItem_ = preloadedItem_;
    lastFailedItem_.reset();
    preloadedItem_.reset();
    preloadedTrack_.reset();
    const Track track = queue_[queueIndex_];
    adoptCurrentTrack(track);
    trackChanged();
    publishStateChange(QStringLiteral("gapless-advance"));
    if (const auto path = filePathFor(track)) {
        resolveArtwork(track, *path);
    }
    preloadNextForGapless();
}

void LocalFilesStore::handleItemUnplayable(LocalAudioPlayer::ItemId item)
{
    // Only the current item counts, and each item once, however many ways
    // its failure is reported.
    if (observedItem_ != item || lastFailedItem_ == item) {
        return;
    }
    lastFailedItem_ = item;
    log(QStringLiteral("localfiles: file could not be played, skipping"));
    ++consecutiveFailures_;
    setScanMessage(unplayableMessage);
    if (consecutiveFailures_ < LocalFilesPolicy::failureLimit) {
        next();
        return;
    }
    deactivatePlaylistPlayback();
    setScanMessage(driveMessage);
}

void LocalFilesStore::togglePlayPause()
{
    if (player_->isPlaying()) {
        player_->pause();
    } else if (player_->currentItem()) {
        player_->play();
    } else if (!queue_.isEmpty()) {
        playCurrentTrack();
    } else if (!tracks_.isEmpty()) {
        playQueue(tracks_, 0, QString::fromLatin1(LocalFilesPolicy::libraryPlaylistTitle));
        return;
    }
    publishStateChange(QStringLiteral("toggle"));
}

void LocalFilesStore::resume()
{
    if (player_->currentItem()) {
        player_->play();
    } else if (!queue_.isEmpty()) {
        playCurrentTrack();
    } else if (!tracks_.isEmpty()) {
        playQueue(tracks_, 0, QString::fromLatin1(LocalFilesPolicy::libraryPlaylistTitle));
        return;
    }
    publishStateChange(QStringLiteral("resume"));
}

void LocalFilesStore::next()
{
    if (queue_.isEmpty()) {
        return;
    }
    if (queueIndex_ + 1 >= queue_.size()) {
        deactivatePlaylistPlayback();
        return;
    }
    setQueueIndex(queueIndex_ + 1);
    publishStateChange(QStringLiteral("next-selected"));
    playCurrentTrack();
}

void LocalFilesStore::previous()
{
    if (queue_.isEmpty()) {
        return;
    }
    if (player_->currentTime() > LocalFilesPolicy::previousRestartAfterSeconds || queueIndex_ - 1 < 0) {
        player_->seek(0);
        publishStateChange(QStringLiteral("prev-restart"));
        return;
    }
    setQueueIndex(queueIndex_ - 1);
    publishStateChange(QStringLiteral("prev-selected"));
    playCurrentTrack();
}

void LocalFilesStore::seek(double seconds)
{
    const double itemDuration = player_->currentItemDuration();
    const double limit = std::max(std::isfinite(itemDuration) ? itemDuration : 0.0, currentTrackDuration_);
    player_->seek(LocalPlaybackPolicy::seekTarget(seconds, limit));
}

bool LocalFilesStore::jumpToQueueIndex(qsizetype index)
{
    if (index < 0 || index >= queue_.size()) {
        return false;
    }
    setQueueIndex(index);
    publishStateChange(QStringLiteral("queue-jump"));
    playCurrentTrack();
    return true;
}

bool LocalFilesStore::removeFromQueue(qsizetype index)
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

bool LocalFilesStore::moveInQueue(qsizetype from, qsizetype to)
{
    if (from < 0 || to < 0 || from >= queue_.size() || to >= queue_.size() || from == to) {
        return false;
    }
    const Track moved = queue_.takeAt(from);
    queue_.insert(to, moved);
    queueIndex_ = LocalPlaybackPolicy::indexAfterMove(queueIndex_, from, to);
    preloadNextForGapless();
    publishStateChange(QStringLiteral("queue-reorder"));
    return true;
}

bool LocalFilesStore::enqueueLast(const Track& track)
{
    if (queue_.isEmpty()) {
        return false;
    }
    const bool wasLast = queueIndex_ == queue_.size() - 1;
    queue_.append(track);
    if (wasLast) {
        preloadNextForGapless();
    }
    publishStateChange(QStringLiteral("queue-add"));
    return true;
}

std::optional<Track> LocalFilesStore::currentTrackForUI() const
{
    if (currentTrack_) {
        return currentTrack_;
    }
    if (queueIndex_ >= 0 && queueIndex_ < queue_.size()) {
        return queue_[queueIndex_];
    }
    return std::nullopt;
}

PlayerState LocalFilesStore::snapshotPlayerState() const
{
    const std::optional<Track> shown = currentTrackForUI();
    PlayerState state;
    if (shown) {
        state.track = shown->title;
        state.artist = shown->artist;
    }
    state.album = !currentAlbum_.isEmpty() ? currentAlbum_ : (shown ? albumByID_.value(shown->id) : QString());
    if (player_->isPlaying()) {
        state.state = QStringLiteral("playing");
    } else if (isStartingPlayback_ && shown) {
        state.state = QStringLiteral("playing");
    } else if (player_->currentItem()) {
        state.state = QStringLiteral("paused");
    } else {
        state.state = QStringLiteral("idle");
    }
    state.artPath = currentArtPath_;
    state.artURL = currentArtURL_;
    state.appleURL = currentAppleURL_;
    if (shown && !shown->id.isEmpty()) {
        state.url = QLatin1String(LocalFilesPolicy::localFilePrefix) + shown->id;
        state.refreshURL = state.url;
    }
    const double position = player_->currentTime();
    state.position = std::isfinite(position) ? position : 0;
    const double itemDuration = player_->currentItemDuration();
    state.duration = std::isfinite(itemDuration) && itemDuration > 0 ? itemDuration : currentTrackDuration_;
    state.updated = clock_.nowMs();
    state.pending = isStartingPlayback_ && shown.has_value();
    state.metaLoading = false;
    state.userVisible = true;
    state.userHidden = false;
    return state;
}

bool LocalFilesStore::isPlaying() const
{
    return player_->isPlaying();
}

void LocalFilesStore::pause()
{
    player_->pause();
}

bool LocalFilesStore::engineIsMuted() const
{
    return player_->isMuted();
}

double LocalFilesStore::engineRate() const
{
    return player_->speed();
}

void LocalFilesStore::setEngineRate(double rate)
{
    // The speed is the one every item plays at; setting it never starts playback.
    player_->setSpeed(LocalPlaybackPolicy::clampRate(rate));
}

double LocalFilesStore::engineVolume() const
{
    return LocalPlaybackPolicy::clampVolume(player_->volume());
}

void LocalFilesStore::setEngineVolume(double volume)
{
    if (std::isnan(volume)) {
        return;
    }
    const double clamped = LocalPlaybackPolicy::clampVolume(volume);
    if (std::abs(clamped - player_->volume()) < 0.001) {
        return;
    }
    player_->setVolume(clamped);
    publishStateChange(QStringLiteral("volume"));
}

} // namespace larkspin
