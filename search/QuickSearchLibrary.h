#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/TrackPicks.h"
#include "library/RecentTrack.h"
#include "platform/MusicPermissions.h"
#include "sources/youtube/YouTubeError.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

namespace larkspin {

// What quick search reads of the stores, and the searches it asks of them.
// The composition root answers it from the long-lived stores; tests give a
// scripted one. Every member runs on the main thread.
class QuickSearchLibrary {
public:
    enum class SubsonicConnection { disconnected, connected, error };

    virtual ~QuickSearchLibrary() = default;

    // YouTube account and lists.
    virtual bool youtubeSignedIn() const = 0;
    // A sign-in can start at all (the build carries a Google client ID).
    virtual bool youtubeCanSignIn() const = 0;
    virtual QList<Playlist> youtubePlaylists() const = 0;
    // The YouTube catalogue (up to ten videos); a failure is the account's error.
    virtual QCoro::Task<YouTubeResult<QList<Track>>> searchYouTube(QString query, std::stop_token token) = 0;

    // The favourites' lists and the recent history, newest first.
    virtual QList<Track> youtubeFavorites() const = 0;
    virtual QList<Track> spotifyFavorites() const = 0;
    virtual QList<RecentTrack> recentItems() const = 0;

    // The Music app and Apple Music.
    virtual MusicAccessStatus appleMusicStatus() const = 0;
    virtual std::optional<bool> canPlayCatalogContent() const = 0;
    virtual QList<Playlist> musicPlaylists() const = 0;
    struct MusicLibrarySearch {
        QList<Track> tracks;
        std::optional<QString> fallbackLine; // the line for the route the search had to take
    };
    struct MusicCatalogueSearch {
        QList<Track> rows;                  // "amcat:" rows without the excluded songs
        std::optional<QString> failureLine; // a failed search's line
    };
    virtual QCoro::Task<MusicLibrarySearch> searchMusicLibrary(QString query) = 0;
    virtual QCoro::Task<MusicCatalogueSearch> searchMusicCatalog(QString query, int limit, QList<Track> excluding) = 0;

    // Subsonic.
    virtual bool subsonicConfigured() const = 0;
    virtual SubsonicConnection subsonicConnection() const = 0;
    virtual QString subsonicServerURL() const = 0;
    virtual QList<Playlist> subsonicPlaylists() const = 0;
    virtual QCoro::Task<QList<Track>> searchSubsonic(QString query, int limit) = 0;

    // Spotify.
    virtual bool spotifyLibraryConnected() const = 0;
    virtual bool spotifyAppRunning() const = 0;
    virtual bool spotifyTransportUnavailable() const = 0;
    // None when Spotify did not answer.
    virtual QCoro::Task<std::optional<QList<Track>>> searchSpotify(QString query) = 0;

    // Local files.
    virtual bool localFilesConfigured() const = 0;
    // The matching songs as positions into the folder's list, which is shared, not copied.
    virtual TrackPicks searchLocalFiles(const QString& query) = 0;
};

} // namespace larkspin
