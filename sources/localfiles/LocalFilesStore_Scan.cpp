#include "sources/localfiles/LocalFilesStore.h"

#include "core/async/SerialQueue.h"

#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFolderScanner.h"
#include "platform/FolderWatcher.h"

#include <mutex>

namespace larkspin {

void LocalFilesStore::scan(const QString& root)
{
    startWatching(root);
    const quint64 generation = ++scanGeneration_;
    if (!isScanning_) {
        isScanning_ = true;
        emit isScanningChanged(true);
    }
    setScanMessage(std::nullopt);

    LocalFolderScanner::Request request;
    request.root = root;
    request.fetchedAt = double(clock_.nowMs()) / 1000.0;
    request.previous = scannedFiles_;
    Scan scanner = deps_.scan ? deps_.scan : Scan(&LocalFolderScanner::scan);
    // Replacing the task stops the scan before it.
    scanTask_.replace([this, request = std::move(request), scanner = std::move(scanner),
                       generation](std::stop_token stop) mutable {
        return runScan(std::move(request), std::move(scanner), generation, std::move(stop));
    });
}

QCoro::Task<> LocalFilesStore::runScan(LocalFolderScanner::Request request, Scan scanner, quint64 generation,
                                       std::stop_token stop)
{
    struct Scanned {
        QStringList lines;
        std::optional<LocalFolderScanner::Outcome> outcome;
    };
    // The queue does every step but the hand-over: enumeration, tags, the
    // album sort and the library with its search keys.
    Scanned scanned = co_await scanQueue_->run([request, scanner, stop] {
        Scanned result;
        std::mutex linesMutex;
        result.outcome = scanner(request, stop, [&](const QString& line) {
            const std::lock_guard lock(linesMutex);
            result.lines.append(line);
        });
        return result;
    });
    if (stop.stop_requested()) {
        co_return; // superseded, forgotten, or the store is gone
    }
    for (const QString& line : std::as_const(scanned.lines)) {
        log(line);
    }
    finishScan(request.root, std::move(scanned.outcome), generation);
}

void LocalFilesStore::finishScan(const QString& root, std::optional<LocalFolderScanner::Outcome> outcome,
                                 quint64 generation)
{
    // A cancelled, superseded or forgotten scan, or one of a folder that is
    // no longer the chosen one, never publishes anything.
    if (!outcome || generation != scanGeneration_ || folderPath_.isEmpty() || folderPath_ != root) {
        return;
    }
    LocalFilesPolicy::Library& library = outcome->library;
    tracks_ = std::move(library.tracks);
    pathByID_ = std::move(library.pathByID);
    albumByID_ = std::move(library.albumByID);
    durationByID_ = std::move(library.durationByID);
    searchTexts_ = std::move(library.searchTexts);
    lastSearch_ = {};
    playlists_ = std::move(library.playlists);
    scannedFiles_ = std::move(outcome->files);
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
    // The walk lists the root first whenever it could open it.
    const bool folderFound = !outcome->folders.isEmpty();
    setScanMessage(LocalFilesPolicy::scanMessage(outcome->truncated, tracks_.size(), folderFound));

    // Sub-folders found by this scan join the watch (new ones reach us as a
    // change of their parent and the rescan that follows).
    if (watchedPath_ == root && watcher_->isWatching()) {
        watcher_->watch(outcome->folders);
    }
    applyRestoredSong();
    log(QStringLiteral("localfiles: scanned tracks=%1 folders=%2 truncated=%3")
            .arg(tracks_.size())
            .arg(library.folderCount)
            .arg(outcome->truncated ? QStringLiteral("true") : QStringLiteral("false")));
    player_->publishStateChange(QStringLiteral("scan"));
}

const QList<qsizetype>& LocalFilesStore::search(const QString& query)
{
    lastSearch_ = LocalFilesPolicy::search(searchTexts_, query, lastSearch_);
    return lastSearch_.matches;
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
