#include "sources/localfiles/LocalFilesStore.h"

#include "sources/localfiles/LocalFileSource.h"
#include "sources/localfiles/LocalFilesPolicy.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace larkspin {

namespace {

const QString missingFileMessage = QStringLiteral("A song could not be found on disk. Rescan the folder.");
const QString unplayableMessage = QStringLiteral("A song could not be played and was skipped.");
const QString driveMessage = QStringLiteral("Songs in this folder could not be played. Is the drive still connected?");

} // namespace

std::optional<QString> LocalFilesStore::filePathFor(const Track& track) const
{
    return localFilePath(track, pathByID_);
}

void LocalFilesStore::showQueueIndex()
{
    if (const std::optional<Track> entry = player_->entry()) {
        setActiveTrackId(entry->id);
    }
}

void LocalFilesStore::play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex)
{
    forgetRestoredSong();
    setActivePlaylistId(playlist.id);
    transientQueueTitle_.reset();
    const auto start = LocalFilesPolicy::playlistStartIndex(playlist.items, track.id, playlistIndex);
    player_->setQueue(start ? playlist.items : QList<Track>{track}, start.value_or(0));
    showQueueIndex();
    publishStateChange(QStringLiteral("activate-playlist"));
    playCurrentTrack();
}

void LocalFilesStore::playQueue(const QList<Track>& tracks, qsizetype startIndex, const std::optional<QString>& title)
{
    if (tracks.isEmpty()) {
        return;
    }
    forgetRestoredSong();
    setActivePlaylistId(std::nullopt);
    transientQueueTitle_ = title;
    player_->setQueue(tracks, startIndex);
    showQueueIndex();
    publishStateChange(QStringLiteral("transient-queue-start"));
    playCurrentTrack();
}

void LocalFilesStore::playCurrentTrack()
{
    // Missing files are skipped in a loop; a long run of them (a drive that
    // went away) ends playback instead of walking the whole queue.
    std::optional<QString> filePath;
    int missingInARow = 0;
    while (const std::optional<Track> entry = player_->entry()) {
        filePath = filePathFor(*entry);
        if (filePath) {
            break;
        }
        log(QStringLiteral("localfiles: track has no resolvable file, skipping"));
        if (folderIsGone()) {
            // Every other song of it is gone as well: no walk through them.
            stopWithMessage(QString::fromLatin1(LocalFilesPolicy::folderMissingMessage));
            return;
        }
        setScanMessage(missingFileMessage);
        if (++missingInARow >= LocalFilesPolicy::failureLimit) {
            stopWithMessage(driveMessage);
            return;
        }
        if (!player_->hasNext()) {
            stopWithMessage(missingFileMessage);
            return;
        }
        player_->jump(player_->index() + 1);
        showQueueIndex();
    }
    if (!filePath) {
        return;
    }
    const Track track = *player_->entry();
    adoptCurrentTrack(track);
    // The restored song picks up where the last session left it; any other
    // entry starts from its beginning.
    std::optional<double> resumeAt;
    if (resumeAt_ && resumeAt_->id == track.id) {
        resumeAt = resumeAt_->position;
    }
    resumeAt_.reset();

    isStartingPlayback_ = true;
    publishStateChange(QStringLiteral("play-current-selected"));
    const bool opened = player_->open(resumeAt);
    isStartingPlayback_ = false;
    if (!opened) {
        // The file went away between the check and the open.
        log(QStringLiteral("localfiles: track has no resolvable file, skipping"));
        stopWithMessage(missingFileMessage);
        return;
    }
    stopMessage_.reset();
    publishStateChange(QStringLiteral("stream-started"));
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

void LocalFilesStore::stopPlayback()
{
    player_->stop();
    isStartingPlayback_ = false;
    currentTrack_.reset();
    currentArtPath_.clear();
    currentArtURL_.clear();
    currentAppleURL_.clear();
}

void LocalFilesStore::handleItemFinished(const Track&, bool handedOver)
{
    if (!handedOver) {
        next();
        return;
    }
    showQueueIndex();
    const Track track = *player_->entry();
    adoptCurrentTrack(track);
    trackChanged();
    publishStateChange(QStringLiteral("gapless-advance"));
    if (const auto path = filePathFor(track)) {
        resolveArtwork(track, *path);
    }
}

void LocalFilesStore::handleItemUnplayable(int failuresInARow)
{
    log(QStringLiteral("localfiles: file could not be played, skipping"));
    setScanMessage(unplayableMessage);
    if (failuresInARow >= LocalFilesPolicy::failureLimit) {
        stopWithMessage(driveMessage);
        return;
    }
    // Said if the song was the queue's last; the next one that opens clears it.
    stopMessage_ = unplayableMessage;
    next();
}

void LocalFilesStore::stopWithMessage(const QString& message)
{
    setScanMessage(message);
    stopMessage_ = message;
    deactivatePlaylistPlayback();
}

bool LocalFilesStore::folderIsGone() const
{
    return isConfigured() && !QFileInfo(folderPath_).isDir();
}

std::optional<QString> LocalFilesStore::stoppedMessage() const
{
    if (player_->hasItem() || isStartingPlayback_) {
        return std::nullopt;
    }
    if (stopMessage_) {
        return stopMessage_;
    }
    // A folder without songs (or gone) says what the settings say.
    if (isConfigured() && !isScanning_ && tracks_.isEmpty()) {
        return scanMessage_;
    }
    return std::nullopt;
}

void LocalFilesStore::restoreSong(const PlayerState& restored)
{
    const QString address = restored.url.trimmed();
    const QLatin1String prefix(LocalFilesPolicy::localFilePrefix);
    if (currentTrack_ || !player_->queue().isEmpty() || !address.startsWith(prefix)
        || address.size() == prefix.size()) {
        return;
    }
    const double position = std::isfinite(restored.position) ? std::max(0.0, restored.position) : 0;
    restoredSong_ = RestoredSong{address.mid(prefix.size()), position};
    if (!tracks_.isEmpty() || !isScanning_) {
        applyRestoredSong();
    }
}

void LocalFilesStore::forgetRestoredSong()
{
    restoredSong_.reset();
    playWhenRestored_ = false;
    resumeAt_.reset();
}

void LocalFilesStore::applyRestoredSong()
{
    if (!restoredSong_) {
        return;
    }
    const RestoredSong restored = *std::exchange(restoredSong_, std::nullopt);
    const bool play = std::exchange(playWhenRestored_, false);
    if (currentTrack_ || !player_->queue().isEmpty()) {
        return; // something else was chosen meanwhile
    }
    const auto placed = LocalFilesPolicy::restoredQueue(playlists_, restored.id);
    if (!placed || !filePathFor(placed->playlist.items[placed->index])) {
        log(QStringLiteral("localfiles: the last song is no longer in the folder"));
        if (play && !tracks_.isEmpty()) {
            playQueue(tracks_, 0, QString::fromLatin1(LocalFilesPolicy::libraryPlaylistTitle));
        }
        return;
    }
    setActivePlaylistId(placed->playlist.id);
    transientQueueTitle_.reset();
    player_->setQueue(placed->playlist.items, placed->index);
    showQueueIndex();
    resumeAt_ = restored;
    if (play) {
        playCurrentTrack();
    }
}

bool LocalFilesStore::shownSongHasPlayed() const
{
    // An entry not opened yet is the restored song or one already kept; an
    // opened item proves itself by moving on. While a song starts, the player
    // still holds the item before it.
    if (isStartingPlayback_) {
        return false;
    }
    return !player_->hasItem() || (!player_->currentItemFailed() && player_->position() > 0);
}

void LocalFilesStore::togglePlayPause()
{
    if (player_->isPlaying()) {
        player_->pause();
    } else if (!player_->needsOpening()) {
        player_->play();
    } else if (!player_->queue().isEmpty()) {
        playCurrentTrack();
    } else if (restoredSong_) {
        playWhenRestored_ = true; // starts once the scan has placed it
    } else if (!tracks_.isEmpty()) {
        playQueue(tracks_, 0, QString::fromLatin1(LocalFilesPolicy::libraryPlaylistTitle));
        return;
    }
    publishStateChange(QStringLiteral("toggle"));
}

void LocalFilesStore::resume()
{
    if (!player_->needsOpening()) {
        player_->play();
    } else if (!player_->queue().isEmpty()) {
        playCurrentTrack();
    } else if (restoredSong_) {
        playWhenRestored_ = true;
    } else if (!tracks_.isEmpty()) {
        playQueue(tracks_, 0, QString::fromLatin1(LocalFilesPolicy::libraryPlaylistTitle));
        return;
    }
    publishStateChange(QStringLiteral("resume"));
}

void LocalFilesStore::next()
{
    if (player_->queue().isEmpty()) {
        return;
    }
    if (!player_->hasNext()) {
        deactivatePlaylistPlayback();
        return;
    }
    player_->jump(player_->index() + 1);
    showQueueIndex();
    publishStateChange(QStringLiteral("next-selected"));
    playCurrentTrack();
}

void LocalFilesStore::previous()
{
    if (player_->queue().isEmpty()) {
        return;
    }
    if (player_->position() > LocalFilesPolicy::previousRestartAfterSeconds || player_->index() < 1) {
        player_->seek(0, 0);
        publishStateChange(QStringLiteral("prev-restart"));
        return;
    }
    player_->jump(player_->index() - 1);
    showQueueIndex();
    publishStateChange(QStringLiteral("prev-selected"));
    playCurrentTrack();
}

void LocalFilesStore::seek(double seconds)
{
    player_->seek(seconds, currentTrackDuration_);
}

bool LocalFilesStore::jumpToQueueIndex(qsizetype index)
{
    if (!player_->jump(index)) {
        return false;
    }
    showQueueIndex();
    publishStateChange(QStringLiteral("queue-jump"));
    playCurrentTrack();
    return true;
}

bool LocalFilesStore::removeFromQueue(qsizetype index)
{
    if (!player_->remove(index)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-remove"));
    return true;
}

bool LocalFilesStore::moveInQueue(qsizetype from, qsizetype to)
{
    if (!player_->move(from, to)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-reorder"));
    return true;
}

bool LocalFilesStore::enqueueLast(const Track& track)
{
    if (!player_->append(track)) {
        return false;
    }
    publishStateChange(QStringLiteral("queue-add"));
    return true;
}

std::optional<Track> LocalFilesStore::currentTrackForUI() const
{
    if (currentTrack_) {
        return currentTrack_;
    }
    return player_->entry();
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
    } else if (player_->hasItem()) {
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
    const double position = player_->position();
    state.position = std::isfinite(position) ? position : 0;
    const double itemDuration = player_->itemDuration();
    state.duration = std::isfinite(itemDuration) && itemDuration > 0 ? itemDuration : currentTrackDuration_;
    if (resumeAt_ && !player_->hasItem() && shown && shown->id == resumeAt_->id) {
        // The restored song, not opened yet: where Play will start it.
        state.position = resumeAt_->position;
        state.duration = durationByID_.value(shown->id, 0);
    }
    state.updated = clock_.nowMs();
    state.rate = player_->engineRate();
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

} // namespace larkspin
