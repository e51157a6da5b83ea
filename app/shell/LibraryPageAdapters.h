#pragma once

#include "ui/librarypage/LibraryPageSources.h"

namespace larkspin {

class PlaylistStore;
class QueueStore;
class SettingsStore;
class SpotifyAppControl;

// What the library page reaches of Spotify while the Web API library is not
// part of this build: the desktop app alone. The library reads as not
// connected (the page offers the settings instead of Liked Songs and
// playlists); a Spotify song plays in the app, a list from its song.
class SpotifyAppOnlyLibrary final : public SpotifyLibraryAccess {
    Q_OBJECT
public:
    SpotifyAppOnlyLibrary(SpotifyAppControl& app, SettingsStore& settings, QObject* parent = nullptr);

    Connection connection() const override { return Connection::disconnected; }
    bool isRateLimited() const override { return false; }
    std::optional<QString> libraryErrorMessage() const override { return std::nullopt; }
    std::optional<QString> lastAuthMessage() const override { return std::nullopt; }
    bool likedLoading() const override { return false; }
    bool playlistsLoading() const override { return false; }
    bool playlistTracksLoading() const override { return false; }
    QList<WebPlaylist> playlists() const override { return {}; }
    Playlist likedPlaylist() const override;
    int likedTotal() const override { return 0; }
    Playlist playlistModel(const WebPlaylist& playlist) const override;
    void connectLibrary() override {}
    void loadLikedSongsIfNeeded() override {}
    void loadMoreLikedSongs() override {}
    void loadPlaylistTracksIfNeeded(const WebPlaylist&) override {}
    void openPlaylist(const QString&) override {}
    void search(const QString&) override {}
    QList<Track> searchResults() const override { return {}; }
    bool searchInFlight() const override { return false; }
    bool isSaved(const QString&) const override { return false; }
    void toggleSaved(const Track&) override {}
    bool isTransportUnavailable() const override;
    void startQueue(const QList<Track>& tracks, int startIndex, const QString& title) override;
    void clearQueue(const QString&) override {}
    void playTrack(const Track& track) override;

private:
    SpotifyAppControl& app_;
    SettingsStore& settings_;
};

// The YouTube lists and runs: the playlist store, as the page asks for it.
class PlaylistStoreLists final : public YouTubeLibraryAccess {
    Q_OBJECT
public:
    explicit PlaylistStoreLists(PlaylistStore& store, QObject* parent = nullptr);

    QList<Playlist> playlists() const override;
    std::optional<Playlist> selectedPlaylist() const override;
    void setSelectedPlaylist(const std::optional<Playlist>& playlist) override;
    void registerCustomPlaylistIfNeeded(const Playlist& playlist) override;
    void setCustomPlaylist(const Playlist& playlist) override;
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
    // The catalogue search is not reachable from the page in this build.
    QCoro::Task<OnlineSearch> searchOnline(QString query) override;

private:
    PlaylistStore& store_;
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
