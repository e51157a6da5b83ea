/*
 * Keeps one music folder as the current one: restores it from the settings at start, takes a new
 * one from the user, or drops it with all that was derived from it. Adopting a folder sets its
 * path and name, and a scan of that path follows. The watcher's reports lead to the same scan
 * after a quiet spell. An empty folderPath_ means that no folder is configured, and rescans then
 * do nothing.
 */
#include "sources/localfiles/LocalFilesStore.h"

#include "logging/LogService.h"
#include "core/async/SerialQueue.h"
#include "sources/localfiles/LocalRowCovers.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFolderReference.h"
#include "platform/FolderWatcher.h"
#include "platform/linux/InotifyFolderWatcher.h"
#include "playback/GstLocalAudioPlayer.h"
#include "sources/profile/SourceProfile.h"

#include <QDir>
#include <QFileInfo>

namespace larkspin {

// deps_ is declared before player_ and watcher_, so it is already filled when they take their
// parts out of it. The player gets callbacks into this store before later members such as
// pathByID_ exist, so it may call them only once construction is over.
LocalFilesStore::LocalFilesStore(SettingsStore& settings, Clock& clock, Dependencies deps, QObject* parent)
    : QObject(parent),
      settings_(settings),
      clock_(clock),
      deps_(std::move(deps)),
      player_(std::make_unique<InAppPlayerStore>(
          InAppPlayerStore::Rules::of(profileOf(PlaybackSource::localFiles)), clock,
          deps_.player ? std::move(deps_.player) : std::make_unique<GstLocalAudioPlayer>(),
          QueuePlayer::Source{[this](const Track& track) { return filePathFor(track); }, {},
                              [this] { trackChanged(); }},
          static_cast<InAppPlayerStore::Source&>(*this))),
      watcher_(deps_.watcher ? std::move(deps_.watcher) : std::make_unique<InotifyFolderWatcher>()),
      scanQueue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.LocalFilesScan"))),
      coverQueue_(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.LocalFilesCover"))),
      catalogueMisses_(clock),
      rowCovers_(std::make_unique<LocalRowCovers>([this](const QString& trackId) -> std::optional<QString> {
          const auto at = pathByID_.constFind(trackId);
          return at == pathByID_.cend() ? std::nullopt : std::optional<QString>(*at);
      }))
{
    connect(watcher_.get(), &FolderWatcher::changed, this, &LocalFilesStore::folderDidChange);
    restoreFolder();
}

LocalFilesStore::~LocalFilesStore()
{
    // A running scan gives up at its next check; the queues' destructors
    // then wait for their workers, whose results are dropped.
    scanTask_.cancel();
    // makeCover takes no stop token, so a cover being made runs to its end and the reset below
    // waits for it.
    coverTask_.cancel();
    scanQueue_.reset();
    coverQueue_.reset();
}

void LocalFilesStore::log(const QString& message)
{
    const QString category = QStringLiteral("localfiles");
    if (deps_.log) {
        deps_.log(message, category);
    } else {
        LogService::shared().log(message, category);
    }
}

void LocalFilesStore::waitForBackgroundWork()
{
    scanQueue_->waitForIdle();
    coverQueue_->waitForIdle();
    rowCovers_->waitForIdle();
}

bool LocalFilesStore::isWatching() const
{
    return watcher_->isWatching();
}

void LocalFilesStore::restoreFolder()
{
    const std::optional<QByteArray>& stored = settings_.localFilesFolderBookmark();
    if (!stored) {
        return;
    }
    const auto resolved = LocalFolderReference::resolve(*stored);
    if (!resolved) {
        // The stored reference stays in the settings, so the next start tries it again.
        log(QStringLiteral("localfiles: bookmark did not resolve"));
        return;
    }
    adoptFolder(resolved->path);
    if (resolved->stale) {
        // Another folder now sits at the path: remember the one we adopted.
        settings_.setLocalFilesFolderBookmark(LocalFolderReference::make(resolved->path));
    }
    scan(folderPath_);
}

void LocalFilesStore::adoptFolder(const QString& path)
{
    stopMessage_.reset(); // about the folder before
    folderPath_ = path;
    folderName_ = QFileInfo(path).fileName();
    if (folderName_.isEmpty()) {
        folderName_ = path; // the root folder "/"
    }
    emit folderChanged();
}

bool LocalFilesStore::chooseFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return false;
    }
    // cleanPath drops a trailing slash: "/music/Jazz/" becomes "/music/Jazz", from which
    // adoptFolder gets the name "Jazz" and not the whole path.
    adoptFolder(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    settings_.setLocalFilesFolderBookmark(LocalFolderReference::make(folderPath_));
    scan(folderPath_);
    return true;
}

void LocalFilesStore::forgetFolder()
{
    stopWatching();
    scanTask_.cancel();
    ++scanGeneration_;
    if (isScanning_) {
        isScanning_ = false;
        emit isScanningChanged(false);
    }
    player_->deactivatePlaylistPlayback();
    folderPath_.clear();
    folderName_.clear();
    emit folderChanged();
    tracks_.clear();
    emit tracksChanged();
    playlists_.clear();
    emit playlistsChanged();
    setSelectedPlaylist(std::nullopt);
    pathByID_.clear();
    albumByID_.clear();
    durationByID_.clear();
    searchTexts_ = {};
    // Its matches are indices into searchTexts_, so both are emptied together: with matches 4 and
    // 9 kept, a longer query would look for those keys in an empty list.
    lastSearch_ = {};
    scannedFiles_.clear();
    setScanMessage(std::nullopt);
    settings_.setLocalFilesFolderBookmark(std::nullopt);
    log(QStringLiteral("localfiles: folder forgotten"));
}

void LocalFilesStore::rescan()
{
    if (isConfigured()) {
        scan(folderPath_);
    }
}

void LocalFilesStore::startWatching(const QString& path)
{
    if (path == watchedPath_ && watcher_->isWatching()) {
        return;
    }
    // Has to come before the assignment below, because stopWatching clears watchedPath_.
    stopWatching();
    watchedPath_ = path;
    watcher_->watch({path});
}

void LocalFilesStore::stopWatching()
{
    // Cancelled even when the watcher is not running, so a rescan already waiting is dropped too.
    watchRescan_.cancel();
    if (watcher_->isWatching()) {
        watcher_->stop();
        watchedPath_.clear();
    }
}

void LocalFilesStore::folderDidChange()
{
    // A new handle replaces the waiting one, so a burst gives one scan: with the wait of 1500,
    // reports at 0, 1000 and 2000 lead to a rescan at 3500. The folder is read when the wait ends,
    // not when the change came.
    watchRescan_ = clock_.after(folderChangeDebounce, [this] {
        if (!isConfigured()) {
            return;
        }
        log(QStringLiteral("localfiles: folder changed, rescanning"));
        scan(folderPath_);
    });
}

void LocalFilesStore::setScanMessage(const std::optional<QString>& message)
{
    // prepareCurrent sets the same text for each missing song it skips; three in a row emit one
    // signal.
    if (scanMessage_ != message) {
        scanMessage_ = message;
        emit scanMessageChanged();
    }
}

void LocalFilesStore::setSelectedPlaylist(const std::optional<Playlist>& playlist)
{
    if (selectedPlaylist_ != playlist) {
        selectedPlaylist_ = playlist;
        emit selectedPlaylistChanged();
    }
}

} // namespace larkspin
