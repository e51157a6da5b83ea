#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace larkspin {

class AppleScriptRunner;
class SerialQueue;

// Reads the Music app's library through AppleScript: playlists, track lists,
// one-track previews, library search, a track's artwork as a file in the
// "music-art" folder, the loved flag, a track's persistent ID by title, and
// the catalogue song matching a title (the one lookup that asks the network
// instead of the app).
//
// For the playlist store, the small API is:
//   - the blocking readers (fetchPlaylists, fetchTracks, fetchPlaylistPreview,
//     searchLibrary): run them as jobs of queue(), e.g.
//     `co_await service.queue().run([&service, id] { return service.fetchTracks(id); })`,
//     never on the main thread. Each answers an empty list or none for
//     every failure; nothing throws.
//   - cachedArtworkURL, on any thread (the main thread included): a few
//     microseconds once a file's validity is known.
//   - the awaitable operations (resolveArtworkURL, resolveNowPlayingArtworkURL,
//     setLoved, fetchLoved, resolvePersistentID, resolveAppleMusicMatch,
//     fetchPlaylistPreviewAsync): await them on the main thread; they resume
//     there.
//
// Every script runs on queue() ("Larkspin.musicLibrary"), then waits its turn
// on the runner's process-wide queue. A timed run gives up at its limit on
// the injected clock; the script still finishes on the queue and its reply
// is dropped. Script errors other than -600 (the app is not running) go to
// the Music log.
//
// Made and destroyed on the main thread. Destroying it waits for the jobs
// already queued, each bounded by its scripts' event limits.
class MusicLibraryService {
public:
    using Log = std::function<void(const QString& line)>;

    // The catalogue song search: where it is, the network it goes through
    // and the storefront whose country it asks for. Without a network the
    // match answers none.
    struct Catalogue {
        QNetworkAccessManager* network = nullptr;
        QUrl itunesSearch;
        std::function<QCoro::Task<QString>()> storefront;
    };
    struct Logs {
        Log musicFile; // "Larkspin-music.log" when empty
        Log app;       // LogService's "music" category when empty
    };

    struct AppleMusicMatch {
        QString trackViewURL;
        std::optional<qint64> trackID;
        friend bool operator==(const AppleMusicMatch&, const AppleMusicMatch&) = default;
    };

    static inline const QStringList favoritePlaylistNames = {QStringLiteral("Favorite Songs"),
                                                             QStringLiteral("Favourite Songs")};
    static constexpr char libraryPlaylistID[] = "music-library";
    static constexpr char favoritesPlaylistID[] = "music-favorites";

    // The runner and clock outlive the service. `artworkFolder` is the
    // "music-art" folder (AppConfig::cacheDir()'s when empty).
    MusicLibraryService(AppleScriptRunner& runner, Clock& clock, Catalogue catalogue, QString artworkFolder = {},
                        Logs logs = {});
    MusicLibraryService(const MusicLibraryService&) = delete;
    MusicLibraryService& operator=(const MusicLibraryService&) = delete;
    ~MusicLibraryService();

    SerialQueue& queue();

    // --- Blocking: jobs of queue() ---------------------------------------------

    // The reply trimmed; none when the script failed or could not be made.
    std::optional<QString> runAppleScript(const QString& source);
    // The bulk read, else the per-track read (logged) when the bulk one
    // mismatched, came back empty or failed; none for a missing playlist.
    std::optional<QString> fetchTrackRows(const QString& playlistClause, bool lovedOnly);
    QList<Playlist> fetchPlaylists();
    // libraryPlaylistID, favoritesPlaylistID or a user playlist's ID.
    QList<Track> fetchTracks(const QString& playlistID);
    QList<Track> fetchLibraryTracks();
    // The favourite-songs playlist's rows, else the library's loved tracks.
    QList<Track> fetchLovedTracks();
    std::optional<Track> fetchPlaylistPreview(const QString& playlistID);
    std::optional<Track> fetchLibraryPreview();
    std::optional<Track> fetchLovedPreview();
    // At most 60 tracks; none for a query under two characters, and never
    // starts the app.
    QList<Track> searchLibrary(const QString& query);

    // --- Awaited on the main thread ----------------------------------------------

    // The script raced against `timeout`: none when the limit passed first.
    QCoro::Task<std::optional<QString>> runAppleScriptAsync(QString source, Clock::Duration timeout);
    QCoro::Task<std::optional<Track>> fetchPlaylistPreviewAsync(QString playlistID);

    // --- Artwork files ---------------------------------------------------------------

    // A valid file already there: the hashed name, else the plain one
    // ("<ID>.jpg", for IDs of ASCII letters and digits only). Invalid files
    // met on the way are deleted. No script. Any thread.
    std::optional<QString> cachedArtworkURL(const QString& persistentID);
    // The hashed file, else extracted from the library track into it.
    QCoro::Task<std::optional<QString>> resolveArtworkURL(QString persistentID);
    // The current track's artwork: into the hashed file of its ID, or, when
    // the ID is empty, into a file of its own named by the hashed track key.
    // None when both are empty.
    QCoro::Task<std::optional<QString>> resolveNowPlayingArtworkURL(QString persistentID, QString trackKey);

    // --- Lookups -------------------------------------------------------------------

    // True only when the app confirmed within 2 s.
    QCoro::Task<bool> setLoved(QString persistentID, bool loved);
    // None when the flag cannot be read within 2 s.
    QCoro::Task<std::optional<bool>> fetchLoved(QString persistentID);
    // The library track's persistent ID in the app's form, within 2 s.
    QCoro::Task<std::optional<QString>> resolvePersistentID(QString title, std::optional<QString> artist);
    QCoro::Task<std::optional<AppleMusicMatch>> resolveAppleMusicMatch(QString title, std::optional<QString> artist);

private:
    std::optional<QString> favoriteSongsTracksOutput();
    std::optional<QString> favoriteSongsPreviewOutput();
    QCoro::Task<std::optional<QString>> extractArtwork(QString trackClause, QString targetPath);
    std::optional<QString> validCachedArtworkURL(const QString& path);

    struct Shared;
    class ArtworkFiles;
    std::shared_ptr<Shared> shared_;
    Clock& clock_;
    Catalogue catalogue_;
    std::unique_ptr<ArtworkFiles> artwork_;
    // Last: destroyed first, so no job outlives what it uses.
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace larkspin
