#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "platform/FolderWatcher.h"
#include "playback/InAppPlayerStore.h"
#include "sources/localfiles/CatalogueMissMemo.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFolderScanner.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class LocalRowCovers;
class SerialQueue;
class SettingsStore;

// The local music folder: which folder, its songs and folder playlists, the
// watch on it, and what its songs add to the in-app player that plays them
// (their files, covers and the stops a missing folder or drive makes). Lives
// on the main thread; scans and cover work run on its own serial queues and
// come back only while they still belong to the current folder and track.
class LocalFilesStore : public QObject, private InAppPlayerStore::Source {
    Q_OBJECT
    Q_PROPERTY(QUrl folderURL READ folderURL NOTIFY folderChanged)
    Q_PROPERTY(QString folderName READ folderName NOTIFY folderChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY folderChanged)
    Q_PROPERTY(QList<larkspin::Track> tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(QList<larkspin::Playlist> playlists READ playlists NOTIFY playlistsChanged)
    Q_PROPERTY(std::optional<larkspin::Playlist> selectedPlaylist READ selectedPlaylist WRITE setSelectedPlaylist NOTIFY selectedPlaylistChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(std::optional<QString> scanMessage READ scanMessage NOTIFY scanMessageChanged)

public:
    struct CatalogueQuery {
        QString title;
        std::optional<QString> artist;
        QString preferredKey; // "localfile-catalogue-" + track id
    };
    struct CatalogueArtwork {
        QString artworkURL;
        QString appleURL;
    };
    // Answers on the main thread, once; nothing when the catalogue has no cover.
    using CatalogueLookup = std::function<void(const CatalogueQuery&,
                                               std::function<void(std::optional<CatalogueArtwork>)>)>;
    using Log = std::function<void(const QString& message, const QString& category)>;

    using Scan = std::function<std::optional<LocalFolderScanner::Outcome>(
        const LocalFolderScanner::Request&, const std::stop_token& stop, const LocalFolderScanner::Log&)>;

    struct Dependencies {
        std::unique_ptr<LocalAudioPlayer> player; // GStreamer when empty
        // The playback extras' reaction to a new current item (pinned speed or 1.0).
        std::function<void()> localTrackChanged;
        CatalogueLookup catalogueLookup; // no catalogue when empty
        std::unique_ptr<FolderWatcher> watcher; // inotify when empty
        Log log;                         // LogService when empty
        Scan scan; // runs on the scan queue; LocalFolderScanner::scan when empty
    };

    static constexpr Clock::Duration folderChangeDebounce{1500};

    // Restores the stored folder and starts its scan.
    LocalFilesStore(SettingsStore& settings, Clock& clock, Dependencies deps, QObject* parent = nullptr);
    ~LocalFilesStore() override;

    // ---- folder
    QUrl folderURL() const { return folderPath_.isEmpty() ? QUrl() : QUrl::fromLocalFile(folderPath_); }
    const QString& folderPath() const { return folderPath_; }
    const QString& folderName() const { return folderName_; }
    bool isConfigured() const { return !folderPath_.isEmpty(); }
    bool isScanning() const { return isScanning_; }
    const std::optional<QString>& scanMessage() const { return scanMessage_; }
    bool isWatching() const;

    // The folder the user picked in the view's folder dialog; false (nothing
    // changed) when it is not an existing folder.
    bool chooseFolder(const QString& path);
    void forgetFolder();
    void rescan();
    // The watcher's report; starts (or restarts) the wait before a rescan.
    void folderDidChange();

    // ---- library
    const QList<Track>& tracks() const { return tracks_; }
    const QList<Playlist>& playlists() const { return playlists_; }
    const std::optional<Playlist>& selectedPlaylist() const { return selectedPlaylist_; }
    void setSelectedPlaylist(const std::optional<Playlist>& playlist);
    // One keystroke: the indices into tracks() of the songs matching query.
    // A query that grew narrows the previous keystroke's matches.
    // The views copy a track only when they show its row.
    const QList<qsizetype>& search(const QString& query);
    void select(const Playlist& playlist);
    // The covers of the library's rows, by the reference each row carries.
    LocalRowCovers& rowCovers() { return *rowCovers_; }

    // ---- player
    // The in-app player: transport, queue edits and the driver's readings.
    InAppPlayerStore& player() { return *player_; }
    const InAppPlayerStore& player() const { return *player_; }
    // A playlist from the given entry (the first one of the track when the
    // index names another; the track alone when the playlist lacks it).
    void play(const Track& track, const Playlist& playlist, std::optional<qsizetype> playlistIndex);

    // Blocks until background scans and cover work have finished (tests, shutdown).
    void waitForBackgroundWork();

signals:
    void folderChanged();
    void tracksChanged();
    void playlistsChanged();
    void selectedPlaylistChanged();
    void isScanningChanged(bool value);
    void scanMessageChanged();

private:
    // folder
    void restoreFolder();
    void adoptFolder(const QString& path);
    void startWatching(const QString& path);
    void stopWatching();
    // scan
    void scan(const QString& root);
    QCoro::Task<> runScan(LocalFolderScanner::Request request, Scan scanner, quint64 generation,
                          std::stop_token stop);
    void finishScan(const QString& root, std::optional<LocalFolderScanner::Outcome> outcome, quint64 generation);
    // player
    std::optional<QString> filePathFor(const Track& track) const;
    // Ends playback because it cannot go on, saying why in the settings and the panel.
    void stopWithMessage(const QString& message);
    bool folderIsGone() const;
    void trackChanged();
    void setScanMessage(const std::optional<QString>& message);
    // Places the restored song in the queue when the scan knows it; a play
    // request that waited for it starts it.
    void applyRestoredSong();
    // Another queue, or none, takes the restored song's place.
    void forgetRestoredSong();
    // What local files add to the in-app player.
    QString albumOf(const Track& track) const override { return albumByID_.value(track.id); }
    double durationOf(const Track& track) const override { return durationByID_.value(track.id, 0); }
    bool prepareCurrent() override;
    void songStarted(const Track& track) override;
    void songNotOpened(const Track& track) override;
    void songHandedOver(const Track& track) override;
    void itemFailed(int failuresInARow) override;
    bool playWithoutQueue() override;
    void queueReplaced() override { forgetRestoredSong(); }
    std::optional<QString> stoppedMessage() const override;
    // The song of the state file becomes the current queue entry, in its
    // folder's order and at its stored position, once the scan knows it
    // (at once when it already does); a play request then opens it there.
    void restoreSong(const PlayerState& restored) override;
    bool shownSongHasPlayed() const override;
    // artwork
    void resolveArtwork(const Track& track, const QString& filePath);
    QCoro::Task<> runArtwork(Track track, QString filePath, QString cachePath, std::stop_token stop);
    void applyArtworkPath(const QString& trackId, const QString& path);
    void catalogueLookup(const Track& track);
    // The track is the player's current song (a late cover is dropped).
    bool isCurrent(const QString& trackId) const;
    void showArtworkPath(const QString& path);

    void log(const QString& message);

    SettingsStore& settings_;
    Clock& clock_;
    Dependencies deps_;
    std::unique_ptr<InAppPlayerStore> player_;
    std::unique_ptr<FolderWatcher> watcher_;
    // A scan and a cover run side by side; each queue keeps its jobs in order.
    std::unique_ptr<SerialQueue> scanQueue_;
    std::unique_ptr<SerialQueue> coverQueue_;
    // Replacing a task stops the one before: a superseded scan gives up, a
    // cover for an earlier track is dropped.
    TaskSlot scanTask_;
    TaskSlot coverTask_;
    CatalogueMissMemo catalogueMisses_;
    std::unique_ptr<LocalRowCovers> rowCovers_;

    QString folderPath_;
    QString folderName_;
    QList<Track> tracks_;
    QList<Playlist> playlists_;
    std::optional<Playlist> selectedPlaylist_;
    bool isScanning_ = false;
    std::optional<QString> scanMessage_;
    // Why playback last ended by itself; cleared when a song opens.
    std::optional<QString> stopMessage_;

    struct RestoredSong {
        QString id;
        double position = 0;
    };
    // The song the state file named at relaunch, until a scan can place it.
    std::optional<RestoredSong> restoredSong_;
    // A play request that came while the restored song waited for the scan.
    bool playWhenRestored_ = false;

    QString watchedPath_;
    Clock::TimerHandle watchRescan_;
    quint64 scanGeneration_ = 0;
    QHash<QString, QString> pathByID_;
    QHash<QString, QString> albumByID_;
    QHash<QString, double> durationByID_;
    LocalSearchKeys searchTexts_;
    LocalFilesPolicy::SearchResult lastSearch_;
    // The last scan's records of the current folder: a rescan keeps those of
    // unchanged files instead of reading them again.
    QList<ScannedFile> scannedFiles_;
};

} // namespace larkspin
