#pragma once

#include "artwork/ArtworkResult.h"
#include "core/Playlist.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace larkspin {

class Clock;
class MusicKitController;

// Fills in the pictures the Music app's lists come without: a thumbnail for
// each listed playlist (its first track's artwork) and artwork for the first
// tracks of a loaded playlist. Each lookup walks the library's own artwork
// files, then the Apple Music catalogue, then the artwork service; the
// lookups of one fill-in run at most three at a time and reach the store in
// bursts, and only fields still empty are ever filled. Main thread.
class MusicPlaylistArtwork {
public:
    static constexpr int inFlight = 3;
    static constexpr int publishStep = 5;
    static constexpr int trackLimit = 40;
    static constexpr int catalogueEdge = 600;

    // Artwork URLs found, by playlist id (thumbnails) or track id.
    using Found = QHash<QString, QString>;
    using Lookup = std::pair<QString, std::optional<QString>>;

    // The Music library reader, awaited on the main thread.
    struct Library {
        // A playlist's first track (the first loved one for Favourites).
        std::function<QCoro::Task<std::optional<Track>>(QString playlistID)> fetchPlaylistPreview;
        // A valid artwork file already extracted for the persistent ID.
        std::function<std::optional<QString>(const QString& persistentID)> cachedArtworkURL;
        // The artwork extracted from the Music app.
        std::function<QCoro::Task<std::optional<QString>>(QString persistentID)> resolveArtworkURL;
    };
    // The artwork service's resolve, with its arguments as it takes them.
    using ArtworkResolve = std::function<QCoro::Task<std::optional<ArtworkResult>>(
        QString title, std::optional<QString> channel, std::optional<QString> preferredKey, bool allowCacheMiss,
        bool bypassCacheHit, bool allowMusicBrainzFallback)>;
    // The store's published lists, read and replaced on the main thread.
    struct Store {
        std::function<QList<Playlist>()> playlists;
        std::function<std::optional<Playlist>()> selectedPlaylist;
        std::function<void(QList<Playlist>)> publishPlaylists;
        std::function<void(Playlist)> publishSelection;
    };
    // Every member is required.
    struct Services {
        Library library;
        MusicKitController& appleMusic;
        ArtworkResolve resolveArtwork;
        Store store;
        Clock& clock;
        // The Music log ("Larkspin-music.log").
        std::function<void(const QString& message)> musicLog;
    };

    explicit MusicPlaylistArtwork(Services services);
    ~MusicPlaylistArtwork();

    // A freshly loaded list: thumbnails for every playlist but Library that
    // has none. Each call is a fill-in of its own; none replaces another.
    void prefetchPlaylistThumbnails(const QList<Playlist>& playlists);
    // A playlist's freshly loaded tracks: artwork for those of the first 40
    // that have none.
    void prefetchArtwork(const QList<Track>& tracks, const QString& playlistID);

    // One track's artwork, first hit wins; none when no source has one.
    QCoro::Task<std::optional<QString>> resolveLibraryArtwork(QString persistentID, QString title, QString artist);

    // Every entry whose thumbnail is empty takes the one found for its id.
    static QList<Playlist> withThumbnails(QList<Playlist> playlists, const Found& found);
    // Every track whose artwork is empty takes the one found for its id.
    static Playlist withTrackArtwork(Playlist playlist, const Found& found);

private:
    // Runs `resolve` over items 0..count-1, at most `inFlight` at a time, in
    // item order; hands `publish` everything found so far whenever five more
    // were found, and once more at the end for the rest. Answers how many
    // keys received a URL.
    QCoro::Task<qsizetype> resolveArtworkBatch(qsizetype count, std::function<QCoro::Task<Lookup>(qsizetype)> resolve,
                                              std::function<void(const Found&)> publish);
    QCoro::Task<> prefetch(QString kind, qsizetype count, std::function<QCoro::Task<Lookup>(qsizetype)> resolve,
                           std::function<void(const Found&)> publish);
    QCoro::Task<Lookup> resolvePlaylistThumbnail(QString playlistID);
    void applyPlaylistThumbnails(const Found& found);
    void applyTrackArtwork(const Found& found, const QString& playlistID);

    Services s_;
    // Stopped first thing in the destructor: a fill-in that resumes later
    // sees it and ends without touching this object.
    std::stop_source lifetime_;
};

} // namespace larkspin
