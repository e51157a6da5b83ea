#pragma once

#include "ui/librarypage/LibraryPageSources.h"

namespace larkspin {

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

// The YouTube lists while the account's playlist store is not part of this
// build: no account lists and no runs; the page's selection is kept, and a
// chosen song plays by its address through the coordinator.
class NoYouTubeLists final : public YouTubeLibraryAccess {
    Q_OBJECT
public:
    using YouTubeLibraryAccess::YouTubeLibraryAccess;

    QList<Playlist> playlists() const override { return {}; }
    std::optional<Playlist> selectedPlaylist() const override { return selected_; }
    void setSelectedPlaylist(const std::optional<Playlist>& playlist) override;
    void registerCustomPlaylistIfNeeded(const Playlist&) override {}
    void setCustomPlaylist(const Playlist&) override {}
    bool isSignedIn() const override { return false; }
    bool isLoading() const override { return false; }
    std::optional<QString> authError() const override { return std::nullopt; }
    std::optional<QString> activeTrackId() const override { return std::nullopt; }
    std::optional<QString> activePlaylistId() const override { return std::nullopt; }
    std::optional<QString> queueSourcePlaylistId() const override { return std::nullopt; }
    bool isQueueOverlayActive() const override { return false; }
    std::optional<Playlist> activePlaylist() const override { return std::nullopt; }
    void activatePlaylist(const Playlist&, const Track&, std::optional<int>) override {}
    QCoro::Task<std::optional<Playlist>> resolvePlayablePlaylist(Playlist playlist) override { co_return playlist; }
    void applyUserReorder(const QString&, const QStringList&) override {}
    void deactivatePlaylistPlayback(const QString&) override {}
    void signIn() override {}
    void cancelSignIn() override {}
    QCoro::Task<> confirmAndSignOut() override { co_return; }
    QCoro::Task<> refresh() override { co_return; }
    QCoro::Task<OnlineSearch> searchOnline(QString) override
    {
        co_return OnlineSearch{{}, QStringLiteral("YouTube search needs the YouTube sign-in. Connect it in Settings.")};
    }

private:
    std::optional<Playlist> selected_;
};

// Up Next while the queue facade is not part of this build: nothing queued.
class NoUpNext final : public UpNextAccess {
    Q_OBJECT
public:
    using UpNextAccess::UpNextAccess;

    QueueSnapshot snapshot() const override;
    int upcomingCount() const override { return 0; }
    std::optional<Track> peekNextTrack() const override { return std::nullopt; }
    QStringList pendingRun() const override { return {}; }
    std::optional<PlaybackSource> pendingRunSource() const override { return std::nullopt; }
    bool canEnqueue(PlaybackSource) const override { return false; }
    bool enqueueNext(const Track&, PlaybackSource) override { return false; }
    bool enqueueLast(const Track&, PlaybackSource) override { return false; }
    void jump(const QueueItem&) override {}
    bool remove(const QueueItem&) override { return false; }
    bool move(int, int) override { return false; }
    bool clear() override { return false; }
};

} // namespace larkspin
