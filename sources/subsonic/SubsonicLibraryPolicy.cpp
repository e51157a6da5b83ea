#include "sources/subsonic/SubsonicLibraryPolicy.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace larkspin::SubsonicLibraryPolicy {

Track mapSongToTrack(const SubsonicSong& song)
{
    const QString id = song.id.trimmed();
    Track track;
    track.id = id;
    track.title = song.title && !song.title->isEmpty() ? *song.title : QStringLiteral("Untitled");
    track.artist = song.artist.value_or(QString());
    const QString cover = song.coverArt.value_or(QString()).trimmed();
    track.artworkURL = cover.isEmpty() ? QString() : coverMarkerPrefix + cover;
    track.videoID = id;
    track.sourceURL = sourcePrefix + id;
    return track;
}

Playlist makeSyntheticPlaylist(const QString& id, const QString& title, const QList<SubsonicSong>& songs,
                               double nowSeconds)
{
    Playlist playlist;
    playlist.id = id;
    playlist.title = title;
    playlist.fetchedAt = nowSeconds;
    playlist.items.reserve(songs.size());
    for (const SubsonicSong& song : songs) {
        playlist.items.append(mapSongToTrack(song));
    }
    playlist.thumbnailURL = playlist.items.isEmpty() ? QString() : playlist.items.first().artworkURL;
    return playlist;
}

void sortByTitle(QList<Playlist>& playlists)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(playlists.begin(), playlists.end(), [&](const Playlist& a, const Playlist& b) {
        return collator.compare(a.title, b.title) < 0;
    });
}

int appendNewTracks(QList<Track>& items, const QList<SubsonicSong>& page)
{
    QSet<QString> seen;
    seen.reserve(items.size() + page.size());
    for (const Track& track : items) {
        seen.insert(track.id);
    }
    int kept = 0;
    for (const SubsonicSong& song : page) {
        Track track = mapSongToTrack(song);
        if (seen.contains(track.id)) {
            continue;
        }
        seen.insert(track.id);
        items.append(std::move(track));
        ++kept;
    }
    return kept;
}

int indexAfterMove(int current, int from, int to)
{
    if (from == current) {
        return to;
    }
    if (from < current && current <= to) {
        return current - 1;
    }
    if (to <= current && current < from) {
        return current + 1;
    }
    return current;
}

std::optional<QString> nonBlank(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace larkspin::SubsonicLibraryPolicy
