#pragma once

#include "core/Playlist.h"
#include "core/Track.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Readers of the Music library scripts' replies (MusicLibraryScripts) and of
// the catalogue's song search. Replies are outside input: any text gives a
// result, every field is cut to TextLengthPolicy's length and a reply gives
// at most maxRows rows, so a runaway reply costs time in proportion to its
// size and no more memory than the rows kept. Every field is read back from
// the scripts' escapes ("\\", "\p", "\n", "\r") before it is trimmed, so a
// name holding "|||" or a line break stays whole. Pure functions, any thread.
namespace larkspin::MusicLibraryReplies {

inline constexpr qsizetype maxRows = 200'000;

// The sentinel replies of the bulk row script.
inline constexpr QStringView noPlaylist = u"NOPLAYLIST";
inline constexpr QStringView mismatch = u"MISMATCH";

// ID, name, artist, album, each trimmed; none for fewer than four fields.
// The title falls back to the album, then "Unknown Title"; the artist to the
// album; an empty ID to the stable hash of the lower-cased title, artist
// (as read) and album. videoID is the ID as read.
std::optional<Track> parseTrackRow(QStringView row);
// Every non-empty line through parseTrackRow, short rows skipped.
QList<Track> parseTrackRows(QStringView reply);
// Lists of two or more keep the first track of each lower-cased title,
// artist and videoID; order kept.
QList<Track> dedupeTracks(QList<Track> tracks);
// parseTrackRows then dedupeTracks: what every track-list reader answers.
QList<Track> readTrackList(QStringView reply);
// Search results: the first track of each id, in the app's order.
QList<Track> readSearchResults(QStringView reply);
// One row with no line split; none for fewer than four fields.
std::optional<Track> readPreview(QStringView reply);

// ID and name as they stand; none for fewer than two fields.
std::optional<Playlist> parsePlaylistRow(QStringView row, double fetchedAt);
// Every row, sorted by title case-insensitively in the locale's order,
// equal titles in the reply's order.
QList<Playlist> readPlaylists(QStringView reply, double fetchedAt);

// The part of a catalogue song search that is read.
struct CatalogueSong {
    std::optional<QString> trackViewURL; // "trackViewUrl"
    std::optional<qint64> trackID;       // "trackId"
    // What the song is, for the check that it is the one asked for.
    std::optional<QString> trackName;  // "trackName"
    std::optional<QString> artistName; // "artistName"
};
// The first entry of "results"; none for a body that is not a JSON object,
// has no "results" array, an empty one, a first entry that is not an object
// or one whose keys hold the wrong kinds.
std::optional<CatalogueSong> readCatalogueSearch(const QByteArray& body);

} // namespace larkspin::MusicLibraryReplies
