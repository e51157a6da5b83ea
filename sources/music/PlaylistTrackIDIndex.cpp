/*
 * Indexes a list of tracks so that one can be found by ID, video ID, normalised ID or title and
 * artist without a scan. build walks the list once, filling lists that run parallel to items and
 * maps from each key to a position in it. The lookups read those maps, so the positions hold only
 * while items keeps its order.
 */
#include "sources/music/PlaylistTrackIDIndex.h"

#include "sources/music/MusicPlaylistSyncPolicy.h"

namespace larkspin {

namespace {

// The earliest position wins for a repeated key. Empty keys are left out, so tracks that lack a
// video ID do not all answer to the same blank.
void noteFirst(QHash<QString, qsizetype>& map, const QString& key, qsizetype position)
{
    if (!key.isEmpty() && !map.contains(key)) {
        map.insert(key, position);
    }
}

std::optional<qsizetype> lookUp(const QHash<QString, qsizetype>& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() ? std::nullopt : std::optional(*it);
}

} // namespace

PlaylistTrackIDIndex PlaylistTrackIDIndex::build(const QList<Track>& items)
{
    using namespace MusicPlaylistSyncPolicy;
    PlaylistTrackIDIndex index;
    index.items = items;
    index.canonical.reserve(items.size());
    index.normalized.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Track& track = items.at(i);
        const std::optional<QString> canonicalID = canonicalTrackID(track);
        const QString key = canonicalID.value_or(track.id).trimmed();
        const QString normalizedKey = normalizedMusicTrackID(key);
        // Appended even when empty, so that entry i of both lists belongs to track i.
        index.canonical.append(key);
        index.normalized.append(normalizedKey);
        if (!key.isEmpty()) {
            index.ids.insert(key);
        }
        if (canonicalID) {
            index.canonicalIDs.insert(*canonicalID);
        }
        noteFirst(index.firstByKey_, key, i);
        noteFirst(index.firstByID_, track.id, i);
        noteFirst(index.firstByVideoID_, track.videoID, i);
        noteFirst(index.firstByNormalized_, normalizedKey, i);
        if (const std::optional<QString> songKey = titleArtistKey(track.title, track.artist)) {
            index.titleArtistKeys.insert(*songKey);
            noteFirst(index.firstByTitleArtistKey_, *songKey, i);
        }
    }
    return index;
}

std::optional<qsizetype> PlaylistTrackIDIndex::firstPosition(const QString& trackID) const
{
    const QString id = trackID.trimmed();
    if (id.isEmpty()) {
        return std::nullopt;
    }
    // One text can hit different tracks in different maps: a key match at 7 and a video ID match
    // at 3 give 3.
    std::optional<qsizetype> first;
    for (const std::optional<qsizetype> hit :
         {lookUp(firstByKey_, id), lookUp(firstByID_, id), lookUp(firstByVideoID_, id),
          lookUp(firstByNormalized_, MusicPlaylistSyncPolicy::normalizedMusicTrackID(id))}) {
        if (hit && (!first || *hit < *first)) {
            first = hit;
        }
    }
    return first;
}

// Expects an ID that is already normalised; it is looked up as given, without trimming.
bool PlaylistTrackIDIndex::holdsNormalized(const QString& normalizedID) const
{
    return !normalizedID.isEmpty() && firstByNormalized_.contains(normalizedID);
}

// Takes a key in the form titleArtistKey builds; when several tracks share it, the first one's ID
// is returned.
std::optional<QString> PlaylistTrackIDIndex::matchingTrackID(const QString& titleArtistKey) const
{
    const std::optional<qsizetype> position = lookUp(firstByTitleArtistKey_, titleArtistKey);
    if (!position) {
        return std::nullopt;
    }
    const Track& track = items.at(*position);
    return MusicPlaylistSyncPolicy::canonicalTrackID(track).value_or(track.id);
}

} // namespace larkspin
