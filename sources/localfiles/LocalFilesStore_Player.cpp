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

void LocalFilesStore::play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex)
{
    const auto start = LocalFilesPolicy::playlistStartIndex(playlist.items, track.id, playlistIndex);
    player_->playList(start ? playlist.items : QList<Track>{track}, start.value_or(0), playlist.id);
}

bool LocalFilesStore::prepareCurrent()
{
    // Missing files are skipped in a loop; a long run of them (a drive that
    // went away) ends playback instead of walking the whole queue.
    int missingInARow = 0;
    while (const std::optional<Track> entry = player_->queuePlayer().entry()) {
        if (filePathFor(*entry)) {
            return true;
        }
        log(QStringLiteral("localfiles: track has no resolvable file, skipping"));
        if (folderIsGone()) {
            // Every other song of it is gone as well: no walk through them.
            stopWithMessage(QString::fromLatin1(LocalFilesPolicy::folderMissingMessage));
            return false;
        }
        setScanMessage(missingFileMessage);
        if (++missingInARow >= LocalFilesPolicy::failureLimit) {
            stopWithMessage(driveMessage);
            return false;
        }
        if (!player_->skipEntry()) {
            stopWithMessage(missingFileMessage);
            return false;
        }
    }
    return false;
}

void LocalFilesStore::songStarted(const Track& track)
{
    stopMessage_.reset();
    if (const auto path = filePathFor(track)) {
        resolveArtwork(track, *path);
    }
}

void LocalFilesStore::songNotOpened(const Track&)
{
    // The file went away between the check and the open.
    log(QStringLiteral("localfiles: track has no resolvable file, skipping"));
    stopWithMessage(missingFileMessage);
}

void LocalFilesStore::trackChanged()
{
    if (deps_.localTrackChanged) {
        deps_.localTrackChanged();
    }
}

void LocalFilesStore::songHandedOver(const Track& track)
{
    // Every new song starts at the pinned speed or 1.0, a gapless one too.
    trackChanged();
    if (const auto path = filePathFor(track)) {
        resolveArtwork(track, *path);
    }
}

void LocalFilesStore::itemFailed(int failuresInARow)
{
    log(QStringLiteral("localfiles: file could not be played, skipping"));
    setScanMessage(unplayableMessage);
    if (failuresInARow >= LocalFilesPolicy::failureLimit) {
        stopWithMessage(driveMessage);
        return;
    }
    // Said if the song was the queue's last; the next one that opens clears it.
    stopMessage_ = unplayableMessage;
    player_->next();
}

void LocalFilesStore::stopWithMessage(const QString& message)
{
    setScanMessage(message);
    stopMessage_ = message;
    player_->deactivatePlaylistPlayback();
}

bool LocalFilesStore::folderIsGone() const
{
    return isConfigured() && !QFileInfo(folderPath_).isDir();
}

std::optional<QString> LocalFilesStore::stoppedMessage() const
{
    if (stopMessage_) {
        return stopMessage_;
    }
    // A folder without songs (or gone) says what the settings say.
    if (isConfigured() && !isScanning_ && tracks_.isEmpty()) {
        return scanMessage_;
    }
    return std::nullopt;
}

bool LocalFilesStore::playWithoutQueue()
{
    if (restoredSong_) {
        playWhenRestored_ = true; // starts once the scan has placed it
        return false;
    }
    if (tracks_.isEmpty()) {
        return false;
    }
    player_->playQueue(tracks_, 0, QString::fromLatin1(LocalFilesPolicy::libraryPlaylistTitle));
    return true;
}

void LocalFilesStore::restoreSong(const PlayerState& restored)
{
    const QString address = restored.url.trimmed();
    const QLatin1String prefix(LocalFilesPolicy::localFilePrefix);
    if (player_->hasSong() || !address.startsWith(prefix) || address.size() == prefix.size()) {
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
}

void LocalFilesStore::applyRestoredSong()
{
    if (!restoredSong_) {
        return;
    }
    const RestoredSong restored = *std::exchange(restoredSong_, std::nullopt);
    const bool play = std::exchange(playWhenRestored_, false);
    if (player_->hasSong()) {
        return; // something else was chosen meanwhile
    }
    const auto placed = LocalFilesPolicy::restoredQueue(playlists_, restored.id);
    if (!placed || !filePathFor(placed->playlist.items[placed->index])) {
        log(QStringLiteral("localfiles: the last song is no longer in the folder"));
        if (play && !tracks_.isEmpty()) {
            player_->playQueue(tracks_, 0, QString::fromLatin1(LocalFilesPolicy::libraryPlaylistTitle));
        }
        return;
    }
    player_->placeQueue(placed->playlist.items, placed->index, placed->playlist.id, std::nullopt,
                        InAppPlayerStore::Resume{restored.id, restored.position});
    if (play) {
        player_->playCurrentTrack();
    }
}

bool LocalFilesStore::shownSongHasPlayed() const
{
    // An entry not opened yet is the restored song or one already kept; an
    // opened item proves itself by moving on. While a song starts, the player
    // still holds the item before it.
    if (player_->isStarting()) {
        return false;
    }
    const QueuePlayer& queue = player_->queuePlayer();
    return !queue.hasItem() || (!queue.currentItemFailed() && queue.position() > 0);
}

} // namespace larkspin
