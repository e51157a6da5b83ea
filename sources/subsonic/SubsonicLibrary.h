#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class Clock;
class SubsonicConnection;
class SubsonicSession;

// The Subsonic server's library as the library page and quick search see
// it: the playlists with the synthetic Favourites and Library lists, the
// library's paging, the artist and album browser, search and favourites.
// Answers are applied only while they belong to the server they were asked
// of. Main thread.
class SubsonicLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool libraryTruncated READ libraryTruncated NOTIFY libraryChanged)
    Q_PROPERTY(bool libraryHasMore READ libraryHasMore NOTIFY libraryChanged)
    Q_PROPERTY(bool libraryLoadingMore READ libraryLoadingMore NOTIFY libraryChanged)
    Q_PROPERTY(bool browseLoading READ browseLoading NOTIFY browseChanged)

public:
    static constexpr int fullLoadLibraryLimit = 800;
    static constexpr int libraryRefreshLimit = 1'200;
    static constexpr int libraryPageSize = 250;

    // The browser's level: closed, all artists, or one artist's albums.
    struct BrowseLevel {
        enum class Kind { none, artists, albums };
        Kind kind = Kind::none;
        QString artistID;   // albums only
        QString artistName; // albums only
        bool operator==(const BrowseLevel&) const = default;
    };

    // What the library asks of the store's playback.
    struct Hooks {
        // Plays the list from its first song.
        std::function<void(const Playlist&)> playFromTop;
        // The favourites changed: the player's state is told why.
        std::function<void(const QString& reason)> favouritesChanged;
    };

    SubsonicLibrary(SubsonicConnection& connection, SubsonicSession& session, Clock& clock, Hooks hooks,
                    QObject* parent = nullptr);
    ~SubsonicLibrary() override;

    // ---- Playlists
    const QList<Playlist>& playlists() const { return playlists_; }
    const std::optional<Playlist>& selectedPlaylist() const { return selectedPlaylist_; }
    bool libraryTruncated() const { return libraryTruncated_; }
    bool libraryHasMore() const { return libraryHasMore_; }
    bool libraryLoadingMore() const { return libraryLoadingMore_; }
    int libraryOffset() const { return libraryOffset_; }
    const QHash<QString, SubsonicSong>& songMetadataByID() const { return songMetadataByID_; }
    QCoro::Task<> loadPlaylists();
    void select(const Playlist& playlist);
    // The library page closes the open playlist by setting none.
    void setSelectedPlaylist(std::optional<Playlist> playlist);
    QCoro::Task<> refreshSelected();
    // Loads the list's songs when it has none, then plays it from the top;
    // a cancelled call loads but does not start playing.
    QCoro::Task<> playPlaylistEnsuringLoaded(Playlist playlist, std::stop_token cancel = {});
    QCoro::Task<> loadMoreLibrary();
    // Drops everything of the server: answers still on their way, the
    // browser, the favourites overrides, the songs and the lists.
    void forgetServer();

    // ---- Browser, search and favourites
    const BrowseLevel& browseLevel() const { return browseLevel_; }
    const QList<SubsonicArtistSummary>& browseArtists() const { return browseArtists_; }
    const QList<SubsonicAlbumSummary>& browseAlbums() const { return browseAlbums_; }
    bool browseLoading() const { return browseLoading_; }
    QCoro::Task<> openArtists();
    QCoro::Task<> openArtist(QString id, QString name);
    QCoro::Task<> openAlbum(QString id, QString title);
    void browseBack();
    QCoro::Task<QList<Track>> searchLibrary(QString query, int limit);
    Playlist favoritesPlaylist() const;
    bool isStarred(const QString& trackID) const;
    void setStarred(const Track& track, bool starred);
    QCoro::Task<> refreshStarredSongs();
    static QString normalizedSongID(const QString& id);

signals:
    void playlistsChanged();
    void selectedPlaylistChanged();
    void libraryChanged();
    void browseChanged();

private:
    void setPlaylists(QList<Playlist> playlists);
    void replacePlaylistByID(const Playlist& playlist);
    void ingestSongMetadata(const QList<SubsonicSong>& songs);
    void setBrowseLoading(bool loading);

    SubsonicConnection& connection_;
    SubsonicSession& session_;
    Clock& clock_;
    Hooks hooks_;

    // Playlists.
    QList<Playlist> playlists_;
    std::optional<Playlist> selectedPlaylist_;
    QHash<QString, SubsonicSong> songMetadataByID_;
    bool libraryTruncated_ = false;
    int libraryOffset_ = 0;
    bool libraryHasMore_ = false;
    bool libraryLoadingMore_ = false;
    // The ids of the library playlist's tracks as the last page left them,
    // so that a page does not rebuild the set from a library of any size.
    SubsonicLibraryPolicy::TrackIDIndex libraryTrackIDs_;
    // Moves on when the server is forgotten.
    quint64 serverGeneration_ = 0;

    // Browser and favourites.
    BrowseLevel browseLevel_;
    QList<SubsonicArtistSummary> browseArtists_;
    QList<SubsonicAlbumSummary> browseAlbums_;
    bool browseLoading_ = false;
    quint64 browseGeneration_ = 0;
    QSet<QString> locallyStarred_;
    QSet<QString> locallyUnstarred_;

    // Stopped first thing in the destructor: the coroutines, which run side
    // by side, check its token after every await.
    std::stop_source lifetime_;
};

} // namespace larkspin
