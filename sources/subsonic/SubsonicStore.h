#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/TaskSlot.h"
#include "sources/subsonic/SubsonicCertificatePrompt.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicLibraryPolicy.h"
#include "playback/InAppPlayback.h"
#include "playback/QueuePlayer.h"
#include "artwork/ArtworkResult.h"

#include <QHash>
#include <QSet>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class Clock;
class Logger;
class SerialQueue;
class SettingsStore;
class SubsonicSession;
class SubsonicStreamRelay;

// The application's one object for the Subsonic source. This file holds its
// frame and the connection side: the address as typed and its security
// warning, the health check behind connectionState, the connection test,
// disconnecting, custom headers and the pinned-certificate surface. The
// library and playback halves build on the same fields. Main thread.
class SubsonicStore : public QObject, public InAppPlayback {
    Q_OBJECT
    Q_PROPERTY(QString serverURL READ serverURL WRITE setServerURL NOTIFY serverURLChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString connectionStateName READ connectionStateName NOTIFY connectionStateChanged)
    Q_PROPERTY(QString connectionMessage READ connectionMessage NOTIFY connectionStateChanged)
    Q_PROPERTY(QString serverURLSecurityMessage READ serverURLSecurityMessageText NOTIFY serverURLChanged)
    Q_PROPERTY(QStringList customHeaderNames READ customHeaderNames NOTIFY customHeaderNamesChanged)
    Q_PROPERTY(bool hasCertificatePrompt READ hasCertificatePrompt NOTIFY certificatePromptChanged)
    Q_PROPERTY(QString pinnedCertificateHost READ pinnedCertificateHostText NOTIFY pinsChanged)
    Q_PROPERTY(QString storageWarning READ storageWarning NOTIFY storageWarningChanged)
    Q_PROPERTY(bool libraryTruncated READ libraryTruncated NOTIFY libraryChanged)
    Q_PROPERTY(bool libraryHasMore READ libraryHasMore NOTIFY libraryChanged)
    Q_PROPERTY(bool libraryLoadingMore READ libraryLoadingMore NOTIFY libraryChanged)
    Q_PROPERTY(bool browseLoading READ browseLoading NOTIFY browseChanged)

public:
    struct ConnectionState {
        enum class Kind { disconnected, connected, error };
        Kind kind = Kind::disconnected;
        QString message; // error only, shown unchanged

        static ConnectionState disconnected() { return {}; }
        static ConnectionState connected() { return {Kind::connected, {}}; }
        static ConnectionState error(QString message) { return {Kind::error, std::move(message)}; }
        bool operator==(const ConnectionState&) const = default;
    };

    // Which sign-in the user chose in the settings window; the other field's
    // content is never used.
    enum class SignInMode { password, apiKey };

    static constexpr qint64 healthCheckMinIntervalMs = 6'000;
    static constexpr int fullLoadLibraryLimit = 800;
    static constexpr int libraryRefreshLimit = 1'200;
    static constexpr int libraryPageSize = 250;
    static constexpr int maxConsecutiveStreamFailures = 5;

    // The browser's level: closed, all artists, or one artist's albums.
    struct BrowseLevel {
        enum class Kind { none, artists, albums };
        Kind kind = Kind::none;
        QString artistID;   // albums only
        QString artistName; // albums only
        bool operator==(const BrowseLevel&) const = default;
    };

    // What the store needs from the rest of the application to play: the
    // queue player (owned by the store; without one nothing sounds), the
    // playback extras' track-change hook, and the catalogue artwork lookup.
    using FallbackArtwork = std::function<QCoro::Task<std::optional<ArtworkResult>>(
        QString title, std::optional<QString> artist, QString preferredKey)>;
    struct PlaybackDependencies {
        std::unique_ptr<LocalAudioPlayer> player;
        std::function<void()> localTrackChanged;
        FallbackArtwork fallbackArtwork;
    };

    // `settings` is kept for the store's life (it may be null in tests).
    SubsonicStore(SettingsStore* settings, Clock& clock, SubsonicSession& session, QObject* parent = nullptr);
    SubsonicStore(SettingsStore* settings, Clock& clock, SubsonicSession& session, PlaybackDependencies deps,
                  QObject* parent = nullptr);
    ~SubsonicStore() override;

    const QString& serverURL() const { return serverURL_; }
    void setServerURL(const QString& text);
    const QString& username() const { return username_; }
    void setUsername(const QString& text);
    bool isLoading() const { return isLoading_; }
    const ConnectionState& connectionState() const { return connectionState_; }
    QString connectionStateName() const;
    QString connectionMessage() const { return connectionState_.message; }
    const QStringList& customHeaderNames() const { return customHeaderNames_; }
    const std::optional<SubsonicCertificatePrompt>& certificatePrompt() const { return certificatePrompt_; }
    bool hasCertificatePrompt() const { return certificatePrompt_.has_value(); }
    const QString& storageWarning() const { return storageWarning_; }
    SubsonicClient& client() { return *client_; }
    SubsonicStreamRelay& streamRelay() { return *relay_; }

    std::optional<QString> serverURLSecurityMessage() const;
    QString serverURLSecurityMessageText() const { return serverURLSecurityMessage().value_or(QString()); }
    std::optional<QUrl> normalizedServerURL() const;

    // Tests the typed address (and its variants) with the chosen sign-in and
    // stores the credentials of the first one that answers. Nothing is stored
    // before a candidate answers; the outcome shows in connectionState.
    QCoro::Task<> testConnection(SignInMode mode, std::optional<QString> password, std::optional<QString> token,
                                 std::optional<QString> salt, std::optional<QString> apiKey);
    void disconnect();

    // An error message, or none on success.
    std::optional<QString> addCustomHeader(const QString& name, const QString& value);
    void removeCustomHeader(const QString& name);

    std::optional<QString> pinnedCertificateHost() const;
    QString pinnedCertificateHostText() const { return pinnedCertificateHost().value_or(QString()); }
    void forgetPinnedCertificate();
    // Mirrors the trust coordinator's pending prompt now, without waiting
    // for its change notification.
    void refreshCertificatePrompt();

    // Pings the server at most every 6 s unless forced.
    void scheduleHealthCheck(const QString& reason, bool force);
    QCoro::Task<> performHealthCheck(QString reason, bool force);
    // Reads the stored sign-in, headers and pins, then checks the server.
    QCoro::Task<> validateStoredConnection();

    // ---- Library playlists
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

    // ---- Playback (InAppPlayback)
    PlayerState snapshotPlayerState() const override;
    void previous() override;
    void togglePlayPause() override;
    void next() override;
    void resume() override;
    bool isPlaying() const override;
    void pause() override;
    void publishStateChange(const QString& reason) override;
    void seek(double seconds) override;
    std::optional<QString> activeTrackId() const override { return activeTrackId_; }
    void sourceSelected() override;
    void restoreSong(const PlayerState& restored) override;

    void play();
    bool currentItemFailed() const;
    // Builds the stream for the current queue entry and starts it, from the
    // given second or from the start.
    void playCurrentTrack(std::optional<double> resumeAt);
    std::optional<Track> currentTrackForUI() const;
    const std::optional<QString>& activePlaylistId() const { return activePlaylistId_; }
    const QList<Track>& queue() const { return player_->queue(); }
    int queueIndex() const { return int(player_->index()); }
    const std::optional<QString>& transientQueueTitle() const { return transientQueueTitle_; }
    bool isStartingStream() const { return isStartingStream_; }
    const std::optional<Track>& preloadedTrack() const { return player_->preloadedTrack(); }
    void play(const Track& track, const Playlist& playlist, std::optional<int> playlistIndex);
    void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex);
    void playQueue(const QList<Track>& tracks, int startIndex, std::optional<QString> title);
    void deactivatePlaylistPlayback();
    void stopPlayback();
    bool jumpToQueueIndex(int index);
    bool removeFromQueue(int index);
    bool moveInQueue(int from, int to);
    bool enqueueLast(const Track& track);

    // The speed and volume the playback extras reach.
    LocalPlaybackEngine& playbackEngine() { return *player_; }

    // ---- Artwork
    const QString& currentArtURL() const { return currentArtURL_; }
    const QString& currentAppleURL() const { return currentAppleURL_; }
    QCoro::Task<std::optional<QString>> resolveCoverArtURL(QString coverArtId);
    QCoro::Task<std::optional<ArtworkResult>> resolveFallbackArtworkResult(QString title, QString artist,
                                                                          QString album, QString trackID);
    void resolveArtworkForCurrentTrack(const Track& track);

public slots:
    void applicationBecameActive();
    void systemDidWake();

signals:
    void serverURLChanged();
    void usernameChanged();
    void isLoadingChanged();
    void connectionStateChanged();
    void customHeaderNamesChanged();
    void certificatePromptChanged();
    void pinsChanged();
    void storageWarningChanged();
    void playlistsChanged();
    void selectedPlaylistChanged();
    void libraryChanged();
    void browseChanged();
    void activeIdsChanged();

private:
    void registerAppEventObservers();
    void attachPlayer(std::unique_ptr<LocalAudioPlayer> player, std::function<void()> trackChanged);
    void onPlayerItemFailed(int failuresInARow);
    void onPlayerItemFinished(const Track& finished, bool handedOver);
    // Library.
    void setPlaylists(QList<Playlist> playlists);
    void replacePlaylistByID(const Playlist& playlist);
    void ingestSongMetadata(const QList<SubsonicSong>& songs);
    void setBrowseLoading(bool loading);
    // Playback.
    std::optional<Track> currentEntry() const;
    QString coverMarker(const Track& track) const;
    void setActiveIds(std::optional<QString> playlistId, std::optional<QString> trackId);
    void startStream(const Track& track, std::optional<double> resumeAt);
    // A play request when the player holds no playable item: the current
    // song opens again, the queue's entry or, once the queue is gone (its
    // last song ended, a relaunch), the song the snapshot still names. False
    // when there is none.
    bool reopenCurrentSong();
    void sendScrobble(const QString& id, bool submission);
    void adoptTrack(const Track& track);
    void startArtworkStep(const Track& track, bool songStart);
    void applyArtwork(quint64 generation, const QString& artURL, const QString& appleURL, const QString& reason);
    void setConnectionState(ConnectionState state);
    void setLoading(bool loading);
    void setStorageWarning(const QString& text);
    // Reads the sign-in, the custom headers and the pins from the Keychain
    // (once per run); false while the Keychain cannot be read, which leaves
    // the store neither claiming a server nor saying there is none.
    QCoro::Task<bool> restoreStoredItems();
    // Sets the storage warning to `failure` once the write ends, if it fails.
    void warnIfWriteFails(QCoro::Task<Result<void>> write, QString failure);
    void refreshCustomHeaderNames();
    void log(const QString& line);
    bool allowsInsecureHTTP(const QUrl& url) const;
    QCoro::Task<> resolveForHTTP(QString host);
    SubsonicResult<SubsonicCredentials> credentialsForCandidate(const QUrl& candidate, SignInMode mode,
                                                                 const std::optional<QString>& password,
                                                                 const std::optional<QString>& token,
                                                                 const std::optional<QString>& salt,
                                                                 const std::optional<QString>& apiKey,
                                                                 const std::optional<SubsonicCredentials>& stored) const;

    // Published.
    QString serverURL_;
    QString username_;
    QList<Playlist> playlists_;
    bool isLoading_ = false;
    ConnectionState connectionState_;
    std::optional<SubsonicCertificatePrompt> certificatePrompt_;
    QStringList customHeaderNames_;
    QString storageWarning_;
    bool storedItemsRead_ = false;

    // Fixed.
    std::unique_ptr<SubsonicClient> client_;
    std::unique_ptr<Logger> logger_;
    SettingsStore* settings_;
    Clock& clock_;
    SubsonicSession& session_;
    SubsonicStreamRelay* relay_;

    // Health check.
    TaskSlot healthCheckTask_;
    TaskSlot validationTask_;
    bool isHealthCheckInFlight_ = false;
    qint64 lastHealthCheckAtMs_ = 0;

    // Single-label names and what they resolved to.
    std::function<QList<QHostAddress>(const QString&)> resolver_;
    std::unique_ptr<SerialQueue> lookupQueue_;
    QHash<QString, QList<QHostAddress>> resolvedHosts_;

    // Library playlists.
    std::optional<Playlist> selectedPlaylist_;
    QHash<QString, SubsonicSong> songMetadataByID_;
    bool libraryTruncated_ = false;
    int libraryOffset_ = 0;
    bool libraryHasMore_ = false;
    bool libraryLoadingMore_ = false;
    // The ids of the library playlist's tracks as the last page left them,
    // so that a page does not rebuild the set from a library of any size.
    SubsonicLibraryPolicy::TrackIDIndex libraryTrackIDs_;
    // Answers are applied only while they belong to the server they were
    // asked of; a disconnect moves this on.
    quint64 serverGeneration_ = 0;
    // Counts connection tests, so that the launch's check of the stored
    // connection leaves alone a test that answered while it read the Keychain.
    quint64 connectionTests_ = 0;

    // Browser and favourites.
    BrowseLevel browseLevel_;
    QList<SubsonicArtistSummary> browseArtists_;
    QList<SubsonicAlbumSummary> browseAlbums_;
    bool browseLoading_ = false;
    quint64 browseGeneration_ = 0;
    QSet<QString> locallyStarred_;
    QSet<QString> locallyUnstarred_;

    // Playback.
    std::optional<QString> activePlaylistId_;
    std::optional<QString> activeTrackId_;
    std::optional<QString> transientQueueTitle_;
    bool isStartingStream_ = false;
    std::unique_ptr<QueuePlayer> player_;
    FallbackArtwork fallbackArtwork_;
    // Why the last stream address could not be made.
    std::optional<SubsonicClientError> streamFailure_;
    bool scrobbledCurrentTrack_ = false;
    std::optional<QString> streamRetryTrackID_;
    std::optional<Track> currentTrack_;
    QString currentAlbum_;
    double currentTrackDuration_ = 0;
    quint64 songGeneration_ = 0; // moves on with every chosen or gaplessly reached song

    // Artwork.
    QString currentArtURL_;
    QString currentAppleURL_;
    QSet<QString> knownDefaultCoverArtIDs_;

    // Stopped first thing in the destructor: the store's coroutines, which
    // run side by side, check its token after every await.
    std::stop_source lifetime_;
};

} // namespace larkspin
