#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "sources/subsonic/SubsonicResponse.h"

#include <QList>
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

// The songs as a playlist built now (seconds since 1970); the thumbnail is
// the first track's artwork.
Playlist makeSyntheticPlaylist(const QString& id, const QString& title, const QList<SubsonicSong>& songs,
                               double nowSeconds);

// Stable, localised, case-insensitive order by title.
void sortByTitle(QList<Playlist>& playlists);

// Appends the page's songs whose ids are not yet in the items (nor earlier in
// the page); answers how many were kept.
int appendNewTracks(QList<Track>& items, const QList<SubsonicSong>& page);

// Where the current index goes when the entry at `from` moves to `to`.
int indexAfterMove(int current, int from, int to);

// The trimmed text, or none when blank.
std::optional<QString> nonBlank(const QString& text);

} // namespace larkspin::SubsonicLibraryPolicy
