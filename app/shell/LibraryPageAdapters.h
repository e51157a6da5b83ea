#pragma once

// The page's interfaces first: they bring in QObject before the clock's <concepts>, which moc cannot read.
#include "ui/librarypage/LibraryPageSources.h"

#include "core/async/Clock.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "sources/youtube/YouTubeError.h"

#include <functional>

namespace larkspin {

class PlaylistStore;
class QueueStore;
class SpotifyQueueStore;
class YouTubeAPIService;

// The Spotify library as the page asks for it: the Web API store's
// connection, Liked Songs, playlists, search and liked state, and the
// program's own Spotify queue. A song or a queue plays on the event loop's
// next turn, after the coordinator has heard of the source switch the click
// made, since the Spotify driver plays only while it is the selected one.
class SpotifyWebLibrary final : public SpotifyLibraryAccess {
    Q_OBJECT
public:
    struct Services {
        SpotifyLibraryStore& library;
        SpotifyQueueStore& queue;
        Clock& clock;
        // Spotify is the source and its app can neither be used nor started.
        std::function<bool()> transportUnavailable;
        // One song through the coordinator's Spotify road (shown at once).
        std::function<void(const Track&)> playTrack;
        // Opens a "spotify:playlist:" address in the app, without the focus.
        std::function<void(const QString&)> openPlaylist;
    };

    explicit SpotifyWebLibrary(Services services, QObject* parent = nullptr);

    Connection connection() const override;
    bool isRateLimited() const override;
    std::optional<QString> libraryErrorMessage() const override;
    std::optional<QString> lastAuthMessage() const override;
    bool likedLoading() const override;
    bool playlistsLoading() const override;
    bool playlistTracksLoading() const override;
    QList<WebPlaylist> playlists() const override;
    Playlist likedPlaylist() const override;
    int likedTotal() const override;
    Playlist playlistModel(const WebPlaylist& playlist) const override;
    void connectLibrary() override;
    void loadLikedSongsIfNeeded() override;
    void loadMoreLikedSongs() override;
    void loadPlaylistTracksIfNeeded(const WebPlaylist& playlist) override;
    void openPlaylist(const QString& uri) override;
    void search(const QString& query) override;
    QList<Track> searchResults() const override;
    bool searchInFlight() const override;
    bool isSaved(const QString& uri) const override;
    void toggleSaved(const Track& track) override;
    bool isTransportUnavailable() const override;
    void startQueue(const QList<Track>& tracks, int startIndex, const QString& title) override;
    void clearQueue(const QString& reason) override;
    void playTrack(const Track& track) override;

private:
    std::optional<SpotifyLibraryPlaylist> storePlaylist(const QString& id) const;

    Services s_;
    SpotifyLibraryStore::ConnectionKind lastConnection_ = SpotifyLibraryStore::ConnectionKind::disconnected;
};

namespace LibraryPageAdapterPolicy {

// A catalogue search's answer as the page shows it: the videos, the
// allowance's own line when the day's searches are spent, else the sign-in
// line (not signed in, refused, unreachable: the account is what to check).
YouTubeLibraryAccess::OnlineSearch onlineSearchAnswer(const YouTubeResult<QList<Track>>& result);

} // namespace LibraryPageAdapterPolicy

// The YouTube lists and runs: the playlist store, as the page asks for it,
// and the catalogue's search (made on the first search).
class PlaylistStoreLists final : public YouTubeLibraryAccess {
    Q_OBJECT
public:
    using Catalogue = std::function<YouTubeAPIService&()>;

    PlaylistStoreLists(PlaylistStore& store, Catalogue catalogue, QObject* parent = nullptr);

    QList<Playlist> playlists() const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void setSelectedPlaylist(const std::optional<Playlist>& playlist) override;
    void registerCustomPlaylistIfNeeded(const Playlist& playlist) override;
    void setCustomPlaylist(const Playlist& playlist) override;
    bool canSignIn() const override;
    bool isSignedIn() const override;
    bool isLoading() const override;
    std::optional<QString> authError() const override;
    std::optional<QString> activeTrackId() const override;
    std::optional<QString> activePlaylistId() const override;
    std::optional<QString> queueSourcePlaylistId() const override;
    bool isQueueOverlayActive() const override;
    std::optional<Playlist> activePlaylist() const override;
    void activatePlaylist(const Playlist& playlist, const Track& track, std::optional<int> startIndex) override;
    QCoro::Task<std::optional<Playlist>> resolvePlayablePlaylist(Playlist playlist) override;
    void applyUserReorder(const QString& playlistID, const QStringList& orderedTrackIDs) override;
    void deactivatePlaylistPlayback(const QString& reason) override;
    void signIn() override;
    void cancelSignIn() override;
    QCoro::Task<> confirmAndSignOut() override;
    QCoro::Task<> refresh() override;
    QCoro::Task<OnlineSearch> searchOnline(QString query) override;

private:
    PlaylistStore& store_;
    Catalogue catalogue_;
};

// Up Next: the queue facade, as the page asks for it.
class QueueStoreUpNext final : public UpNextAccess {
    Q_OBJECT
public:
    explicit QueueStoreUpNext(QueueStore& store, QObject* parent = nullptr);

    QueueSnapshot snapshot() const override;
    int upcomingCount() const override;
    std::optional<Track> peekNextTrack() const override;
    QStringList pendingRun() const override;
    std::optional<PlaybackSource> pendingRunSource() const override;
    bool canEnqueue(PlaybackSource source) const override;
    bool enqueueNext(const Track& track, PlaybackSource source) override;
    bool enqueueLast(const Track& track, PlaybackSource source) override;
    void jump(const QueueItem& item) override;
    bool remove(const QueueItem& item) override;
    bool move(int from, int to) override;
    bool clear() override;

private:
    QueueStore& store_;
};

} // namespace larkspin
