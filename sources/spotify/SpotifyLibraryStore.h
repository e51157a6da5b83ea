#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "sources/spotify/SpotifyLibraryPolicy.h"
#include "sources/spotify/SpotifyWebAPI.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

class SpotifyAuthService;

// The user's Spotify library as the Web API sees it: the connection, the
// liked songs, the playlists and their tracks, a search as the user types, a
// one-shot search, and the liked state of single tracks with an optimistic
// toggle. Every failure of a request goes through one handler that words it
// for the user, asks for a new sign-in or waits out a rate limit. The display
// name is the one thing kept, in the keyring. Results of requests begun
// before a disconnect are dropped, so a later account never shows the old
// one's library or hearts. Main thread.
class SpotifyLibraryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(ConnectionKind connectionState READ connectionKind NOTIFY connectionChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY connectionChanged)
    Q_PROPERTY(QString lastAuthMessage READ lastAuthMessage NOTIFY connectionChanged)
    Q_PROPERTY(QList<larkspin::Track> likedTracks READ likedTracks NOTIFY likedChanged)
    Q_PROPERTY(qint64 likedTotal READ likedTotal NOTIFY likedChanged)
    Q_PROPERTY(bool likedLoading READ likedLoading NOTIFY likedChanged)
    Q_PROPERTY(QList<larkspin::SpotifyLibraryPlaylist> playlists READ playlists NOTIFY playlistsChanged)
    Q_PROPERTY(bool playlistsLoading READ playlistsLoading NOTIFY playlistsChanged)
    Q_PROPERTY(PlaylistTracks playlistTracksByID READ playlistTracksByID NOTIFY playlistTracksChanged)
    Q_PROPERTY(QString playlistTracksLoadingID READ playlistTracksLoadingID NOTIFY playlistTracksChanged)
    Q_PROPERTY(QList<larkspin::Track> searchResults READ searchResults NOTIFY searchChanged)
    Q_PROPERTY(bool searchInFlight READ searchInFlight NOTIFY searchChanged)
    Q_PROPERTY(SavedStates savedState READ savedState NOTIFY savedStateChanged)
    Q_PROPERTY(QDateTime rateLimitedUntil READ rateLimitedUntilTime NOTIFY statusChanged)
    Q_PROPERTY(QString libraryErrorMessage READ libraryErrorMessage NOTIFY statusChanged)
public:
    enum class ConnectionKind { connected, disconnected, connecting, reconnectRequired };
    Q_ENUM(ConnectionKind)

    struct ConnectionState {
        ConnectionKind kind = ConnectionKind::disconnected;
        QString displayName; // connected only; may be empty
        bool operator==(const ConnectionState&) const = default;
    };

    using PlaylistTracks = QHash<QString, QList<Track>>;
    using SavedStates = QHash<QString, bool>;
    using Log = std::function<void(const QString& message)>;

    struct Services {
        SpotifyAuthService& auth;
        QNetworkAccessManager& network;
        Clock& clock;
        // https, or loopback http in tests.
        QUrl apiBase;
        // Where "spotify_display_name" lives.
        QString keychainService;
        SpotifyWebAPI::Random random;
        Log libraryLog; // "spotify-library"
        Log apiLog;     // "spotify-api"
    };

    // Starts the launch check when a refresh token is held.
    explicit SpotifyLibraryStore(Services services, QObject* parent = nullptr);
    ~SpotifyLibraryStore() override;

    const ConnectionState& connectionState() const { return connection_; }
    ConnectionKind connectionKind() const { return connection_.kind; }
    QString displayName() const { return connection_.displayName; }
    QString lastAuthMessage() const { return lastAuthMessage_.value_or(QString()); }
    const QList<Track>& likedTracks() const { return liked_.tracks; }
    qint64 likedTotal() const { return liked_.total; }
    bool likedLoading() const { return likedLoading_; }
    const QList<SpotifyLibraryPlaylist>& playlists() const { return playlists_; }
    bool playlistsLoading() const { return playlistsLoading_; }
    const PlaylistTracks& playlistTracksByID() const { return playlistTracksByID_; }
    QString playlistTracksLoadingID() const { return playlistTracksLoadingID_.value_or(QString()); }
    const QList<Track>& searchResults() const { return searchResults_; }
    bool searchInFlight() const { return searchInFlight_; }
    const SavedStates& savedState() const { return savedState_; }
    std::optional<Clock::TimePoint> rateLimitedUntil() const { return rateLimitedUntil_; }
    QDateTime rateLimitedUntilTime() const;
    QString libraryErrorMessage() const { return libraryErrorMessage_.value_or(QString()); }

    // The sign-in in the browser; "connecting", or a message when it cannot
    // begin (no Client ID).
    Q_INVOKABLE void connect();
    Q_INVOKABLE void cancelConnect();
    Q_INVOKABLE void disconnect();
    // The browser came back through "larkspin://spotify-callback".
    void handleAuthCallback(const QUrl& url);

    QCoro::Task<void> refreshLibrary();
    Q_INVOKABLE void loadLikedSongsIfNeeded();
    Q_INVOKABLE void loadMoreLikedSongs();
    QCoro::Task<void> loadPlaylists();
    void loadPlaylistTracksIfNeeded(const SpotifyLibraryPlaylist& playlist);
    Playlist likedPlaylistModel() const;
    Playlist playlistModel(const SpotifyLibraryPlaylist& playlist) const;

    // The search as the user types: only the last call of a burst within
    // 0.35 s asks, and a superseded search changes nothing.
    Q_INVOKABLE void search(const QString& query);
    // One search: empty when not connected or the query is blank, none while
    // rate-limited or on failure.
    QCoro::Task<std::optional<QList<Track>>> searchOnce(QString query);
    Q_INVOKABLE void refreshSavedState(const QString& uri);
    // Shows the new state and edits the liked list at once; a refusal puts
    // both back.
    Q_INVOKABLE void toggleSaved(const QString& uri, const QString& title, const QString& artist,
                                 const QString& artworkURL);

    static constexpr Clock::Duration searchDebounce{350};

signals:
    void connectionChanged();
    void likedChanged();
    void playlistsChanged();
    void playlistTracksChanged();
    void searchChanged();
    void savedStateChanged();
    void statusChanged();

private:
    QCoro::Task<void> launch();
    QCoro::Task<void> verifyConnection();
    QCoro::Task<void> beginSignIn();
    QCoro::Task<void> finishCancel();
    QCoro::Task<void> completeSignIn(QUrl url);
    QCoro::Task<void> loadLikedSongs(bool reset);
    QCoro::Task<void> loadPlaylistTracks(QString playlistID);
    QCoro::Task<void> runSearch(QString query, std::stop_token stop);
    QCoro::Task<void> refreshSavedStates(QStringList uris);
    QCoro::Task<void> readSavedState(QString uri, QString id);
    QCoro::Task<void> sendToggle(QString uri, bool previous, bool target, QString id, QString title, QString artist,
                                 QString artworkURL);
    QCoro::Task<void> clearRateLimitAfter(Clock::Duration wait);
    QCoro::Task<std::optional<QString>> storedDisplayName();
    void saveDisplayName(const QString& name);
    QCoro::Task<SpotifyResult<QString>> accessToken(bool forceRefresh);

    void handle(const SpotifyAPIError& error, const QString& context);
    bool isConnected() const { return connection_.kind == ConnectionKind::connected; }
    // A request is still current when the store lives (its lifetime token
    // not stopped) and it began for the account still shown (its epoch):
    // checked as "lifetime.stop_requested() || epoch != epoch_" at each
    // resumption, the token first, since a store destroyed meanwhile must not
    // be touched, not even by a call of its own member function.

    void setConnection(ConnectionState state);
    void setLastAuthMessage(std::optional<QString> message);
    void setLibraryErrorMessage(std::optional<QString> message);
    void clearLibraryError() { setLibraryErrorMessage(std::nullopt); }
    void setLikedLoading(bool loading);
    void setPlaylistsLoading(bool loading);
    void setPlaylistTracksLoadingID(std::optional<QString> id);
    void setSearch(std::optional<QList<Track>> results, bool inFlight);
    void setSaved(const QString& uri, bool saved);
    void log(const QString& message) const;

    Services services_;
    std::unique_ptr<SpotifyWebAPI> api_;

    ConnectionState connection_;
    std::optional<QString> lastAuthMessage_;
    SpotifyLibraryPolicy::LikedList liked_;
    bool likedLoading_ = false;
    QList<SpotifyLibraryPlaylist> playlists_;
    bool playlistsLoading_ = false;
    PlaylistTracks playlistTracksByID_;
    std::optional<QString> playlistTracksLoadingID_;
    QList<Track> searchResults_;
    bool searchInFlight_ = false;
    SavedStates savedState_;
    std::optional<Clock::TimePoint> rateLimitedUntil_;
    std::optional<QString> libraryErrorMessage_;

    TaskSlot searchTask_;
    // Moved by disconnect(): an answer to a request of an older epoch is
    // dropped.
    quint64 epoch_ = 0;
    // Stopped first thing in the destructor; every coroutine checks it
    // after each wait.
    std::stop_source lifetime_;
};

} // namespace larkspin
