#include "sources/subsonic/SubsonicLibraryPolicy.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace larkspin::SubsonicLibraryPolicy {

namespace {

// `id` is the song's id already trimmed. trimmed() hands back the same
// shared text when there is nothing to cut, so a clean server costs no copy.
Track trackFor(const SubsonicSong& song, const QString& id)
{
    Track track;
    track.id = id;
    track.title = song.title && !song.title->isEmpty() ? *song.title : QStringLiteral("Untitled");
    if (song.artist) {
        track.artist = *song.artist;
    }
    if (song.coverArt) {
        const QString cover = song.coverArt->trimmed();
        if (!cover.isEmpty()) {
            track.artworkURL = coverMarkerPrefix + cover;
        }
    }
    track.videoID = id;
    track.sourceURL = sourcePrefix + id;
    return track;
}

int appendUnseen(QList<Track>& items, const QList<SubsonicSong>& page, QSet<QString>& seen)
{
    // No reserve here: on a list that holds songs already, QList::reserve
    // copies every track into the new block, where growing by append moves
    // them, and still grows geometrically.
    int kept = 0;
    for (const SubsonicSong& song : page) {
        QString id = song.id.trimmed();
        if (id.isEmpty()) {
            continue;
        }
        const qsizetype before = seen.size();
        seen.insert(id);
        if (seen.size() == before) {
            continue;
        }
        items.append(trackFor(song, id));
        ++kept;
    }
    return kept;
}

} // namespace

Track mapSongToTrack(const SubsonicSong& song)
{
    return trackFor(song, song.id.trimmed());
}

bool isBlankSongID(const QString& id)
{
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.isSpace(); });
}

void ingestSongs(QHash<QString, SubsonicSong>& cache, const QList<SubsonicSong>& songs)
{
    cache.reserve(cache.size() + songs.size());
    for (const SubsonicSong& song : songs) {
        QString id = song.id.trimmed();
        if (!id.isEmpty()) {
            cache.insert(std::move(id), song);
        }
    }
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
    // Under the C locale the collator compares without a collation
    // library, and its sort keys are not promised to fold case the way that
    // comparison does; there the direct comparison stays (cheap anyway).
    if (collator.locale().language() == QLocale::C) {
        std::stable_sort(playlists.begin(), playlists.end(), [&](const Playlist& a, const Playlist& b) {
            return collator.compare(a.title, b.title) < 0;
        });
        return;
    }
    // One key per title instead of two collations per comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(playlists.size()));
    for (const Playlist& playlist : playlists) {
        keys.push_back(collator.sortKey(playlist.title));
    }
    std::vector<qsizetype> order(size_t(playlists.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    QList<Playlist> sorted;
    sorted.reserve(playlists.size());
    for (const qsizetype i : order) {
        sorted.append(std::move(playlists[i]));
    }
    playlists = std::move(sorted);
}

int appendNewTracks(QList<Track>& items, const QList<SubsonicSong>& page)
{
    QSet<QString> seen;
    seen.reserve(items.size() + page.size());
    for (const Track& track : std::as_const(items)) {
        seen.insert(track.id);
    }
    return appendUnseen(items, page, seen);
}

int appendNewTracks(QList<Track>& items, const QList<SubsonicSong>& page, TrackIDIndex& index)
{
    const bool current = items.constData() == index.indexed.constData() && items.size() == index.indexed.size();
    if (!current) {
        index.indexed = QList<Track>();
        index.ids.clear();
        index.ids.reserve(items.size() + page.size());
        for (const Track& track : std::as_const(items)) {
            index.ids.insert(track.id);
        }
    }
    // Let go of the share first, or the append below would copy the list.
    index.indexed = QList<Track>();
    const int kept = appendUnseen(items, page, index.ids);
    index.indexed = items;
    return kept;
}

std::optional<QString> nonBlank(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace larkspin::SubsonicLibraryPolicy
