#include "sources/localfiles/LocalFilesStore.h"

#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFolderScanner.h"
#include "platform/FolderWatcher.h"

#include <QDateTime>

#include <mutex>

namespace larkspin {

void LocalFilesStore::scan(const QString& root)
{
    startWatching(root);
    if (scanCancel_) {
        scanCancel_->store(true);
    }
    const quint64 generation = ++scanGeneration_;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    scanCancel_ = cancel;
    if (!isScanning_) {
        isScanning_ = true;
        emit isScanningChanged(true);
    }
    setScanMessage(std::nullopt);

    // The posted function runs on the main thread and only while the store
    // exists (the inbox guarantees it), so it may use `this`.
    runInBackground([this, root, generation, cancel](const MainPoster& post) {
        std::mutex linesMutex;
        QStringList lines;
        auto outcome = LocalFolderScanner::scan(root, *cancel, [&](const QString& line) {
            const std::lock_guard lock(linesMutex);
            lines.append(line);
        });
        post([this, root, generation, lines, outcome = std::move(outcome)] {
            for (const QString& line : lines) {
                log(line);
            }
            finishScan(root, outcome, generation);
        });
    });
}

void LocalFilesStore::finishScan(const QString& root, const std::optional<LocalFolderScanner::Outcome>& outcome,
                                 quint64 generation)
{
    // A cancelled, superseded or forgotten scan, or one of a folder that is
    // no longer the chosen one, never publishes anything.
    if (!outcome || generation != scanGeneration_ || folderPath_.isEmpty() || folderPath_ != root) {
        return;
    }
    scanCancel_.reset();
    const double now = double(clock_.nowMs()) / 1000.0;
    LocalFilesPolicy::Library library = LocalFilesPolicy::buildLibrary(root, outcome->files, now);

    tracks_ = std::move(library.tracks);
    pathByID_ = std::move(library.pathByID);
    albumByID_ = std::move(library.albumByID);
    durationByID_ = std::move(library.durationByID);
    searchTexts_ = std::move(library.searchTexts);
    playlists_ = std::move(library.playlists);
    emit tracksChanged();
    emit playlistsChanged();

    if (selectedPlaylist_) {
        std::optional<Playlist> replacement;
        for (const Playlist& playlist : std::as_const(playlists_)) {
            if (playlist.id == selectedPlaylist_->id) {
                replacement = playlist;
                break;
            }
        }
        setSelectedPlaylist(replacement);
    }
    isScanning_ = false;
    emit isScanningChanged(false);
    setScanMessage(LocalFilesPolicy::scanMessage(outcome->truncated, tracks_.size()));

    // Sub-folders found by this scan join the watch (new ones reach us as a
    // change of their parent and the rescan that follows).
    if (watchedPath_ == root && watcher_->isWatching()) {
        watcher_->watch(outcome->folders);
    }
    log(QStringLiteral("localfiles: scanned tracks=%1 folders=%2 truncated=%3")
            .arg(tracks_.size())
            .arg(library.folderCount)
            .arg(outcome->truncated ? QStringLiteral("true") : QStringLiteral("false")));
    publishStateChange(QStringLiteral("scan"));
}

QList<Track> LocalFilesStore::search(const QString& query) const
{
    const QStringList words = LocalFilesPolicy::searchWords(query);
    QList<Track> found;
    if (words.isEmpty()) {
        return found;
    }
    found.reserve(tracks_.size());
    for (qsizetype i = 0; i < tracks_.size() && i < searchTexts_.size(); ++i) {
        if (LocalFilesPolicy::matchesAllWords(searchTexts_[i], words)) {
            found.append(tracks_[i]);
        }
    }
    return found;
}

void LocalFilesStore::select(const Playlist& playlist)
{
    for (const Playlist& candidate : std::as_const(playlists_)) {
        if (candidate.id == playlist.id) {
            setSelectedPlaylist(candidate);
            return;
        }
    }
    setSelectedPlaylist(playlist);
}

} // namespace larkspin
