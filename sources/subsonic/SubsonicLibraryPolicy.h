#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/subsonic/SubsonicResponse.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace larkspin::SubsonicLibraryPolicy {

inline const QString favoritesID = QStringLiteral("subsonic-favorites");
inline const QString libraryID = QStringLiteral("subsonic-library");
inline const QString albumIDPrefix = QStringLiteral("subsonic-album-");
inline const QString localFavoritesID = QStringLiteral("favorites-subsonic-local");
inline const QString coverMarkerPrefix = QStringLiteral("subsonic-cover:");
inline const QString sourcePrefix = QStringLiteral("subsonic:");

// A server song as the shared track: trimmed id, "Untitled" for a missing or
// empty title, the cover marker as artwork, "subsonic:<id>" as address.
Track mapSongToTrack(const SubsonicSong& song);

// An id that names no song: empty, or nothing but white space (it would
// become a track without an id).
bool isBlankSongID(const QString& id);

// Keeps every song's full record under its trimmed id, the form the tracks
// carry; a later record of the same song replaces the earlier one, songs
// with a blank id are left out.
void ingestSongs(QHash<QString, SubsonicSong>& cache, const QList<SubsonicSong>& songs);

// The songs as a playlist built now (seconds since 1970); the thumbnail is
// the first track's artwork.
Playlist makeSyntheticPlaylist(const QString& id, const QString& title, const QList<SubsonicSong>& songs,
                               double nowSeconds);

// Stable, localised, case-insensitive order by title.
void sortByTitle(QList<Playlist>& playlists);

// Appends the page's songs whose ids are not yet in the items (nor earlier in
// the page), leaving out songs with a blank id; answers how many were kept.
// Builds the set of present ids from the items on every call.
int appendNewTracks(QList<Track>& items, const QList<SubsonicSong>& page);

// The ids of one track list, carried from page to page so that a page costs
// only its own songs however long the library has grown. It holds a share of
// the list it describes: any change made to that list elsewhere detaches it
// into another buffer, so a list in the same buffer with the same length is
// the very list indexed, and anything else is indexed again from scratch.
struct TrackIDIndex {
    QSet<QString> ids;
    QList<Track> indexed;
};

// As appendNewTracks above, with the same result, keeping `index` for the
// next page of the same list.
int appendNewTracks(QList<Track>& items, const QList<SubsonicSong>& page, TrackIDIndex& index);


// The trimmed text, or none when blank.
std::optional<QString> nonBlank(const QString& text);

} // namespace larkspin::SubsonicLibraryPolicy
