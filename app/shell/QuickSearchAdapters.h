#pragma once

#include "search/QuickSearchLibrary.h"
#include "search/QuickSearchTargets.h"

#include <QPointer>

#include <functional>

namespace larkspin {

class FavoritesStore;
class LocalFilesStore;
class MusicLibraryAccess;
class MusicKitController;
class NowPlayingService;
class PlaylistStore;
class RecentHistoryStore;
class SettingsStore;
class SpotifyAppControl;
class SpotifyLibraryStore;
class SubsonicCredentialsStore;
class SubsonicStore;
class YouTubeAPIService;

// The long-lived stores as quick search reads them: the same YouTube account
// and catalogue, Spotify library, Subsonic session and Music access as the
// library page.
class StoreQuickSearchLibrary final : public QuickSearchLibrary {
public:
    struct Stores {
        FavoritesStore& favorites;
        RecentHistoryStore& recents;
        LocalFilesStore& localFiles;
        SubsonicStore* subsonic = nullptr;
        SubsonicCredentialsStore* subsonicCredentials = nullptr;
        // Apple Music access as the controller reads it; none: unavailable.
        MusicKitController* musicKit = nullptr;
        SpotifyAppControl* spotifyApp = nullptr;
        SettingsStore& settings;
        MusicLibraryAccess& musicLibrary;
        PlaylistStore* youtubeAccount = nullptr;
        // Built on the first search: most sessions never search the catalogue.
        std::function<YouTubeAPIService&()> youtubeCatalogue;
        SpotifyLibraryStore* spotifyLibrary = nullptr;
    };

    explicit StoreQuickSearchLibrary(Stores stores) : stores_(stores) {}

    bool youtubeSignedIn() const override;
    bool youtubeCanSignIn() const override;
    QList<Playlist> youtubePlaylists() const override;
    QCoro::Task<YouTubeResult<QList<Track>>> searchYouTube(QString query, std::stop_token token) override;
    QList<Track> youtubeFavorites() const override;
    QList<Track> spotifyFavorites() const override;
    QList<RecentTrack> recentItems() const override;
    MusicAccessStatus appleMusicStatus() const override;
    std::optional<bool> canPlayCatalogContent() const override;
    QList<Playlist> musicPlaylists() const override;
    QCoro::Task<MusicLibrarySearch> searchMusicLibrary(QString query) override;
    QCoro::Task<MusicCatalogueSearch> searchMusicCatalog(QString query, int limit, QList<Track> excluding) override;
    bool subsonicConfigured() const override;
    SubsonicConnection subsonicConnection() const override;
    QString subsonicServerURL() const override;
    QList<Playlist> subsonicPlaylists() const override;
    QCoro::Task<QList<Track>> searchSubsonic(QString query, int limit) override;
    bool spotifyLibraryConnected() const override;
    bool spotifyAppRunning() const override;
    bool spotifyTransportUnavailable() const override;
    QCoro::Task<std::optional<QList<Track>>> searchSpotify(QString query) override;
    bool localFilesConfigured() const override;
    TrackPicks searchLocalFiles(const QString& query) override;

private:
    Stores stores_;
};

// Local files and Subsonic play a result list as their own queue.
class LocalFilesQueuePlayback final : public TransientQueuePlayback {
public:
    explicit LocalFilesQueuePlayback(LocalFilesStore& store) : store_(store) {}
    void playQueue(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title) override;

private:
    LocalFilesStore& store_;
};

class SubsonicQueuePlayback final : public TransientQueuePlayback {
public:
    explicit SubsonicQueuePlayback(SubsonicStore* store) : store_(store) {}
    void playQueue(const QList<Track>& tracks, int startIndex, const std::optional<QString>& title) override;

private:
    SubsonicStore* store_;
};

// The coordinator's commands for a chosen result: a YouTube address goes to
// the coordinator once the source switch the pick asked for has been
// delivered; a Spotify address goes to the Spotify app.
class CoordinatorQuickSearchNowPlaying final : public QuickSearchNowPlaying {
public:
    CoordinatorQuickSearchNowPlaying(NowPlayingService& nowPlaying, SpotifyAppControl* spotifyApp,
                                     SettingsStore& settings);
    bool isSpotifyTransportUnavailable() const override;
    void playYouTube(const QString& url, bool allowFocusForAutoplay) override;
    void playSpotifyTrack(const QString& uri, const QString& title, const QString& artist,
                          const QString& artworkURL) override;

private:
    QPointer<NowPlayingService> nowPlaying_;
    SpotifyAppControl* spotifyApp_;
    SettingsStore& settings_;
};

} // namespace larkspin
