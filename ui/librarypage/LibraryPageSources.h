#pragma once

// QObject first: moc cannot read <concepts> (pulled in by the coroutine headers) before Qt's own headers.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/QueueSnapshot.h"
#include "core/Track.h"
#include "ui/librarypage/LibraryListPolicy.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// The stores the library page reaches through an interface because they live
// above its layer (the YouTube playlist store, the Music app and Apple Music,
// the Spotify library) or behind one facade (the Up Next queue): the
// composition root passes the real store's adapter, Linux passes a stand-in
// where the platform has no such service, and tests fakes. The page's
// per-source LibrarySource adapters are built over them, and the page reads
// the account rows (sign-in, authorisation, connection) from them directly.
// Every one announces a change of anything it answers with `changed`.

// The Music app's playlists and Apple Music's access.
class MusicLibraryAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    using AppleMusicStatus = LibraryListPolicy::AppleMusicStatus;

    struct LibrarySearch {
        QList<Track> tracks;
        std::optional<QString> fallbackLine; // the library search's route problem, to show
    };
    struct CatalogueSearch {
        QList<Track> rows;                   // "amcat:" rows, library hits already dropped
        std::optional<QString> failureLine;  // a failed search's line
    };

    virtual AppleMusicStatus status() const = 0;
    virtual std::optional<bool> canPlayCatalogContent() const = 0;
    // Opening the system's privacy settings for Apple Music; false where the system has none.
    virtual bool canOpenPrivacySettings() const = 0;
    virtual void openPrivacySettings() = 0;
    virtual QCoro::Task<bool> requestAuthorization(QString reason) = 0;
    virtual QCoro::Task<> refreshSubscription() = 0;

    virtual QList<Playlist> playlists() const = 0;
    virtual std::optional<Playlist> selectedPlaylist() const = 0;
    virtual void select(const Playlist& playlist) = 0;
    virtual void clearSelection() = 0;
    virtual bool isLoading() const = 0;
    virtual bool isLibraryLoading() const = 0;
    virtual std::optional<QString> activeTrackId() const = 0;
    virtual std::optional<QString> activePlaylistId() const = 0;
    virtual void loadPlaylists() = 0;
    virtual void setCustomPlaylist(const Playlist& playlist) = 0;
    virtual void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex) = 0;
    virtual void playPlaylist(const Playlist& playlist) = 0;
    virtual void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs) = 0;
    virtual void deactivatePlayback(const QString& reason) = 0;
    virtual QCoro::Task<LibrarySearch> searchLibrary(QString query) = 0;
    virtual QCoro::Task<CatalogueSearch> searchCatalog(QString query, int limit, QList<Track> excluding) = 0;
    // Plays an "amcat:" or "amlib:" row with its list as the queue; the line to show, none when it played.
    virtual QCoro::Task<std::optional<QString>> playRow(Track track, QList<Track> list) = 0;

signals:
    void changed();
};

// The Spotify library (Web API) and the program's own Spotify queue.
class SpotifyLibraryAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    using Connection = LibraryListPolicy::SpotifyConnection;

    struct WebPlaylist {
        QString id;
        QString name;
        QString imageURL;
        bool ownedByUser = false;
        bool collaborative = false;
    };

    virtual Connection connection() const = 0;
    virtual bool isRateLimited() const = 0;
    virtual std::optional<QString> libraryErrorMessage() const = 0;
    virtual std::optional<QString> lastAuthMessage() const = 0;
    virtual bool likedLoading() const = 0;
    virtual bool playlistsLoading() const = 0;
    virtual bool playlistTracksLoading() const = 0;
    virtual QList<WebPlaylist> playlists() const = 0;
    virtual Playlist likedPlaylist() const = 0;
    virtual int likedTotal() const = 0;
    virtual Playlist playlistModel(const WebPlaylist& playlist) const = 0;
    virtual void connectLibrary() = 0;
    virtual void loadLikedSongsIfNeeded() = 0;
    virtual void loadMoreLikedSongs() = 0;
    virtual void loadPlaylistTracksIfNeeded(const WebPlaylist& playlist) = 0;
    virtual void openPlaylist(const QString& uri) = 0;
    virtual void search(const QString& query) = 0;
    virtual QList<Track> searchResults() const = 0;
    virtual bool searchInFlight() const = 0;
    virtual bool isSaved(const QString& uri) const = 0;
    virtual void toggleSaved(const Track& track) = 0;
    // The Spotify app can be neither used nor started in the background.
    virtual bool isTransportUnavailable() const = 0;
    virtual void startQueue(const QList<Track>& tracks, int startIndex, const QString& title) = 0;
    virtual void clearQueue(const QString& reason) = 0;
    virtual void playTrack(const Track& track) = 0;

signals:
    void changed();
};

// The YouTube account's lists and runs (the playlist store).
class YouTubeLibraryAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // An online search's answer: the videos, or the line to show.
    struct OnlineSearch {
        QList<Track> tracks;
        std::optional<QString> errorLine;
    };

    virtual QList<Playlist> playlists() const = 0;
    virtual std::optional<Playlist> selectedPlaylist() const = 0;
    virtual void setSelectedPlaylist(const std::optional<Playlist>& playlist) = 0;
    virtual void registerCustomPlaylistIfNeeded(const Playlist& playlist) = 0;
    virtual void setCustomPlaylist(const Playlist& playlist) = 0;
    // A sign-in can start at all (the build carries a Google client ID).
    virtual bool canSignIn() const = 0;
    virtual bool isSignedIn() const = 0;
    virtual bool isLoading() const = 0;
    virtual std::optional<QString> authError() const = 0;
    virtual std::optional<QString> activeTrackId() const = 0;
    virtual std::optional<QString> activePlaylistId() const = 0;
    virtual std::optional<QString> queueSourcePlaylistId() const = 0;
    virtual bool isQueueOverlayActive() const = 0;
    virtual std::optional<Playlist> activePlaylist() const = 0;
    virtual void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex) = 0;
    virtual QCoro::Task<std::optional<Playlist>> resolvePlayablePlaylist(Playlist playlist) = 0;
    virtual void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs) = 0;
    virtual void deactivatePlaylistPlayback(const QString& reason) = 0;
    virtual void signIn() = 0;
    virtual void cancelSignIn() = 0;
    // Asks the user through the store's confirmer, then signs out when they agree.
    virtual QCoro::Task<> confirmAndSignOut() = 0;
    virtual QCoro::Task<> refresh() = 0;
    virtual QCoro::Task<OnlineSearch> searchOnline(QString query) = 0;

signals:
    void changed();
};

// The Up Next queue of the active source.
class UpNextAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QueueSnapshot snapshot() const = 0;
    virtual int upcomingCount() const = 0;
    virtual std::optional<Track> peekNextTrack() const = 0;
    virtual QStringList pendingRun() const = 0;
    virtual std::optional<PlaybackSource> pendingRunSource() const = 0;
    virtual bool canEnqueue(PlaybackSource source) const = 0;
    virtual bool enqueueNext(const Track& track, PlaybackSource source) = 0;
    virtual bool enqueueLast(const Track& track, PlaybackSource source) = 0;
    virtual void jump(const QueueItem& item) = 0;
    virtual bool remove(const QueueItem& item) = 0;
    virtual bool move(int from, int to) = 0;
    virtual bool clear() = 0;

signals:
    // The queue changed (the store's revision moved on).
    void changed();
};

} // namespace larkspin
