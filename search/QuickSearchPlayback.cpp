#include "search/QuickSearchPlayback.h"

#include "library/YouTubeAddress.h"
#include "logging/LogService.h"

namespace larkspin {

namespace {

bool isAppleMusicRow(const Track& track)
{
    return track.id.startsWith(u"amcat:") || track.id.startsWith(u"amlib:");
}

} // namespace

QuickSearchPlayback::QuickSearchPlayback(Targets targets, Clock& clock, Log log)
    : targets_(targets), clock_(&clock), log_(std::move(log))
{
    Q_ASSERT(targets_.subsonicStore && targets_.localFilesStore && targets_.nowPlaying);
}

QString QuickSearchPlayback::musicUnavailableLine()
{
    return QStringLiteral("Apple Music isn't available on this system.");
}

QCoro::Task<std::optional<QString>> QuickSearchPlayback::play(int index, QList<Track> tracks,
                                                              PlaybackSource source) const
{
    if (index < 0 || index >= tracks.size())
        co_return std::nullopt;
    log(QStringLiteral("queue track-set source=%1 reason=quick-search index=%2 count=%3")
            .arg(toString(source))
            .arg(index)
            .arg(tracks.size()),
        QStringLiteral("queue"));
    const Track& track = tracks[index];
    switch (source) {
    case PlaybackSource::music:
        co_return co_await playMusic(index, std::move(tracks));
    case PlaybackSource::subsonic:
        targets_.subsonicStore->playQueue(tracks, index, kPlaylistTitle.toString());
        co_return std::nullopt;
    case PlaybackSource::spotify:
        co_return playSpotify(track);
    case PlaybackSource::localFiles:
        targets_.localFilesStore->playQueue(tracks, index, kPlaylistTitle.toString());
        co_return std::nullopt;
    case PlaybackSource::youtube:
        playYouTube(index, tracks);
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> QuickSearchPlayback::playMusic(int index, QList<Track> tracks) const
{
    const Track track = tracks[index];
    if (isAppleMusicRow(track)) {
        if (!targets_.musicCatalog) {
            log(QStringLiteral("quick search: Apple Music playback refused: ") + musicUnavailableLine(),
                QStringLiteral("queue"));
            co_return musicUnavailableLine();
        }
        const auto outcome = co_await targets_.musicCatalog->playRow(track, tracks);
        const auto line = AppleMusicSearchPolicy::line(outcome);
        if (line)
            log(QStringLiteral("quick search: Apple Music playback refused: ") + *line, QStringLiteral("queue"));
        co_return line;
    }
    if (!targets_.musicPlaylistStore) {
        log(QStringLiteral("quick search: Music playback refused: ") + musicUnavailableLine(), QStringLiteral("queue"));
        co_return musicUnavailableLine();
    }
    QList<Track> library;
    for (const Track& candidate : tracks) {
        if (!isAppleMusicRow(candidate))
            library.append(candidate);
    }
    const auto position = library.indexOf(track);
    if (position < 0)
        co_return std::nullopt;
    log(QStringLiteral("music route=applescript play index=%1 count=%2 reason=quick-search")
            .arg(position)
            .arg(library.size()),
        QStringLiteral("music"));
    const Playlist playlist = transientPlaylist(library);
    targets_.musicPlaylistStore->setCustomPlaylist(playlist);
    targets_.musicPlaylistStore->play(track, playlist, int(position));
    co_return std::nullopt;
}

std::optional<QString> QuickSearchPlayback::playSpotify(const Track& track) const
{
    if (targets_.nowPlaying->isSpotifyTransportUnavailable())
        return QStringLiteral("Spotify isn't ready for playback. Open Spotify.");
    if (targets_.queueStore)
        targets_.queueStore->clearSpotifyQueue(QStringLiteral("quick-search"));
    targets_.nowPlaying->playSpotifyTrack(track.videoID, track.title, track.artist,
                                          track.artworkURL.isEmpty() ? track.thumbnailURL : track.artworkURL);
    return std::nullopt;
}

void QuickSearchPlayback::playYouTube(int index, const QList<Track>& tracks) const
{
    if (targets_.playlistStore) {
        const Playlist playlist = transientPlaylist(tracks);
        targets_.playlistStore->setCustomPlaylist(playlist);
        targets_.playlistStore->activatePlaylist(playlist, tracks[index], index);
    }
    targets_.nowPlaying->playYouTube(youtubeURL(tracks[index]), true);
}

Playlist QuickSearchPlayback::transientPlaylist(const QList<Track>& tracks) const
{
    Playlist playlist;
    playlist.id = kPlaylistID.toString();
    playlist.title = kPlaylistTitle.toString();
    playlist.fetchedAt = double(clock_->nowMs()) / 1000.0;
    playlist.items = tracks;
    return playlist;
}

QString QuickSearchPlayback::youtubeURL(const Track& track)
{
    const QString videoID = track.videoID.trimmed();
    if (!videoID.isEmpty())
        return YouTubeAddress::watchURL(videoID);
    const QString sourceURL = track.sourceURL.trimmed();
    if (!sourceURL.isEmpty())
        return sourceURL;
    return YouTubeAddress::watchURL(track.id);
}

void QuickSearchPlayback::log(const QString& message, const QString& category) const
{
    if (log_)
        log_(message, category);
    else
        LogService::shared().log(message, category);
}

} // namespace larkspin
