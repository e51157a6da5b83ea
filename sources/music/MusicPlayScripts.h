#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

namespace MusicQueuePolicy {
struct QueuePlan;
}

// The AppleScript texts that play the Music app's tracks, playlists and the
// scratch queue playlist, with the rules that find a library track by its
// IDs and names. Values inside string literals are escaped (AppleScriptText).
// Pure functions: no script is run and nothing is read from the system.
namespace MusicPlayScripts {

// A numeric database ID, able to travel in a persistent-ID field: the plain
// decimal text of a whole number from 0 to 2^31 - 1 (a plus sign and leading
// zeros dropped), else the empty text.
QString databaseIDFallback(const QString& id);
// The title cleaned, without any bracketed "from …" note or other bracketed
// part, with runs of white space made one space; how a looser title lookup
// matches a library track.
QString compactMusicLookupTitle(const QString& title);
// The title for a lookup by "name contains": the text itself when it has at
// least MusicKitMatchPolicy::kShortestHeldTitle characters, else the empty
// text, which leaves those steps out (a title of one or two letters would
// find almost any track).
QString heldLookupTitle(const QString& text);
// The first artist of a credit listing several separated by "," or "&".
QString primaryArtist(const QString& artist);

// One track by ID (persistent, then database), then by ever looser names in
// the library. Nothing when neither an ID nor a title is known.
std::optional<QString> playTrack(const QString& persistentID, const std::optional<QString>& title,
                                 const std::optional<QString>& artist);
// The playlist, or its first track when the playlist itself will not play.
// Nothing for an empty playlist ID.
std::optional<QString> playPlaylist(const QString& playlistID);
// A track with the library list as the current playlist, so playback goes on
// within the library; a zero-based index adds the position as the last try.
QString playLibraryTrack(const QString& persistentID, const std::optional<QString>& title,
                         const std::optional<QString>& artist, std::optional<qsizetype> trackIndex);
// A track inside a playlist, played in that playlist's context when found
// there; else the whole library by ID and names. Nothing for an empty
// playlist ID.
std::optional<QString> playPlaylistTrack(const QString& playlistID, const std::optional<QString>& trackPersistentID,
                                         const std::optional<QString>& title, const std::optional<QString>& artist,
                                         std::optional<qsizetype> trackIndex);
// Answers "1" when the library holds the track, "0" otherwise. Nothing when
// the ID normalises to nothing: then there is nothing to ask.
std::optional<QString> trackExists(const QString& persistentID);

// Plays the library from its first track, as the current playlist.
QString playLibraryFromStart();
// Plays the favourites playlist by its usual names (made current; its first
// track when the playlist itself will not play), else the library's first
// track; every step that fails is skipped.
QString playFavorites();

// The scratch queue playlist.

// An AppleScript list of texts: each escaped and quoted, joined by ", ",
// between braces.
QString appleScriptList(const QStringList& values);
// The scratch playlist is one the app made: `knownIDs` are the persistent
// IDs of those it made (MusicQueuePolicy::scratchIDsFromReply read them from
// an earlier reply). The first still there under `queueName` is the scratch
// playlist, the others of them are deleted; a playlist of that name that the
// app did not make is never emptied or deleted. Both scripts answer the IDs
// to keep knowing, in the form scratchIDsFromReply reads.

// Fills the scratch playlist with the plan's tracks (a new one when none of
// the known ones is left) and starts the target in it.
QString playQueue(const MusicQueuePolicy::QueuePlan& plan, const QString& queueName, const QStringList& knownIDs);
// Deletes the surplus known scratch playlists; never launches.
QString removeDuplicateQueues(const QString& queueName, const QStringList& knownIDs);

} // namespace MusicPlayScripts

} // namespace larkspin
