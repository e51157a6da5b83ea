#include "app/shell/LibraryPageAdapters.h"

#include "nowplaying/drivers/SpotifyDriver.h"
#include "settings/SettingsStore.h"
#include "sources/spotify/SpotifyAppControl.h"

namespace larkspin {

SpotifyAppOnlyLibrary::SpotifyAppOnlyLibrary(SpotifyAppControl& app, SettingsStore& settings, QObject* parent)
    : SpotifyLibraryAccess(parent)
    , app_(app)
    , settings_(settings)
{
}

Playlist SpotifyAppOnlyLibrary::likedPlaylist() const
{
    Playlist p;
    p.id = QStringLiteral("spotify-liked-songs");
    p.title = QStringLiteral("Your Spotify Liked Songs");
    return p;
}

Playlist SpotifyAppOnlyLibrary::playlistModel(const WebPlaylist& playlist) const
{
    Playlist p;
    p.id = QStringLiteral("spotify-web-playlist-") + playlist.id;
    p.title = playlist.name;
    p.thumbnailURL = playlist.imageURL;
    return p;
}

bool SpotifyAppOnlyLibrary::isTransportUnavailable() const
{
    return settings_.playbackSource() == PlaybackSource::spotify &&
           SpotifyDriver::isTransportUnavailable(app_, settings_.spotifyBackgroundLaunchEnabled());
}

void SpotifyAppOnlyLibrary::startQueue(const QList<Track>& tracks, int startIndex, const QString&)
{
    if (startIndex >= 0 && startIndex < tracks.size()) {
        playTrack(tracks[startIndex]);
    }
}

void SpotifyAppOnlyLibrary::playTrack(const Track& track)
{
    if (track.videoID.startsWith(QLatin1String("spotify:"))) {
        app_.playTrack(track.videoID);
    }
}

void NoYouTubeLists::setSelectedPlaylist(const std::optional<Playlist>& playlist)
{
    selected_ = playlist;
    emit changed();
}

QueueSnapshot NoUpNext::snapshot() const
{
    return QueueSnapshot(PlaybackSource::youtube, QueueTier::hostReflected, {}, std::nullopt, QueueLimitation::noQueue,
                         {}, std::nullopt);
}

} // namespace larkspin
