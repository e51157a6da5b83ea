#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The scripts that read the Music app's library, extract a track's artwork
// and look tracks up, as texts. Pure functions: nothing runs here. Every
// value that goes inside a literal is escaped (AppleScriptText); playlist and
// track clauses are expressions put in as they stand, so build them here.
//
// Replies of the row scripts: fields joined by "|||", rows by a line feed, a
// missing property as an empty field. A track row is persistent ID, name,
// artist, album; a playlist row is persistent ID, name. Each field is
// escaped by the script ("\\" a backslash, "\p" a "|", "\n" a line feed, "\r"
// a return), so a stored text never splits its row.
namespace larkspin::MusicLibraryScripts {

// The whole library.
QString libraryClause();
// A user playlist by persistent ID, the ID as given.
QString userPlaylistClause(const QString& playlistID);
// Any playlist by name.
QString playlistNameClause(const QString& name);
// A library track by persistent ID, in the form the app's scripts take
// (Normalizer::appleScriptMusicPersistentID).
QString libraryTrackClause(const QString& persistentID);

// One request per property ("every track of p"), rows built in the script;
// answers "NOPLAYLIST" when the clause fails and "MISMATCH" when the
// property lists differ in length. Carries its own 20 s event bound.
QString bulkTrackRows(const QString& playlistClause, bool lovedOnly);
// Slow but tolerant: one track at a time, each in a try block.
QString perTrackRows(const QString& playlistClause, bool lovedOnly);
// The user playlists that are not smart special kinds, as playlist rows.
QString playlists();
// The first track of the playlist as one row; the empty text on error.
QString firstTrackRow(const QString& playlistClause);
// The first track of the first of the named playlists that has one, the
// database ID standing in for an empty persistent ID.
QString favoriteSongsPreview(const QStringList& playlistNames);
// The first loved track of the library.
QString firstLovedTrackRow();
// At most 60 rows of a library search. Never launches the app.
QString searchLibrary(const QString& query);

// Writes artwork 1 of the track into the file at `path` and answers that
// path, or the empty text.
QString artworkExtraction(const QString& trackClause, const QString& path);

// Sets the loved flag of a library track: "1" done, "0" failed.
QString setLoved(const QString& persistentID, bool loved);
// "1" loved, "0" not, the empty text when the track cannot be read.
QString fetchLoved(const QString& persistentID);
// The persistent ID of a library track found by title (and artist), trying
// ever looser matches; the empty text when none matches. An empty
// or missing `artist` takes the three-step ladder that never looks at the
// artist; one of only spaces still takes the six-step one.
QString resolvePersistentID(const QString& title, const std::optional<QString>& artist);

} // namespace larkspin::MusicLibraryScripts
