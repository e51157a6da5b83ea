#pragma once

#include "sources/music/MusicRepeatMode.h"

#include <QString>
#include <QStringList>

#include <optional>

class QUrl;

namespace larkspin {

namespace MusicQueuePolicy {
struct QueuePlan;
}

// Every AppleScript text that drives the Music app, each built from its
// values, with the rules that turn those values into script text. Values
// placed inside a script's string literals are escaped here (AppleScriptText);
// numbers and the fixed words are inserted as they are. Pure functions: no
// script is run and nothing is read from the system.
namespace MusicScripts {

// --- Transport -------------------------------------------------------------

// The three command texts the coordinator sends on its own: skip forward,
// skip back, and play again (a paused player resumes; a stopped one plays
// its current track). Each launches the app first.
QString nextTrack();
QString previousTrack();
QString resume();

// Answers "paused", "playing", "no-context" or "not-running"; never launches.
QString togglePlayPause();
// Answers "paused" only when it paused a playing app.
QString pauseIfPlaying();
QString setShuffle(bool enabled);

// Shortest decimal text that reads back as the same double, never in
// exponent form, with ".0" after a whole number; negative values give "0.0".
// Nothing for a value that is not finite.
std::optional<QString> seekSecondsText(double seconds);
// Nothing when the position is not finite: such a seek sends nothing.
std::optional<QString> setPlayerPosition(double seconds);

// Answers the sound volume 0 to 100 as an integer, or the empty text.
QString playerVolume();
// The fraction of a volume reply: the trimmed reply read as a finite number
// over 100, clamped to 0…1; nothing for anything else.
std::optional<double> playerVolumeFromReply(const QString& reply);
// The slider's fraction as the app's whole-number volume: 0 at or below 0,
// at most 100, halves rounded away from zero. Nothing for not-a-number.
std::optional<int> volumePercent(double fraction);
std::optional<QString> setPlayerVolume(double fraction);

// --- Repeat ----------------------------------------------------------------

// Each answers "off", "all" or "one". Only the read never launches the app;
// the step and the set do.
QString repeatMode();
// off → all → one → off.
QString cycleRepeatMode();
// Answers what the app reports after setting, to compare with the request.
QString setRepeatMode(MusicRepeatMode mode);
// The mode behind a reply, a reading's field or a four-letter code ("kRp1"),
// tested digit and code forms first; `off` for anything unrecognised.
MusicRepeatMode normalizeRepeatMode(const QString& text);

// --- Opening a location ----------------------------------------------------

// Only a "music:", "https:" or "http:" link whose host is in the apple.com
// domain: a location passes straight to the Music app's open command, and a
// link found in a web reply must not make it open anything else.
bool isOpenableLocation(const QUrl& location);
// Opens the location in the app and starts playback once it has loaded.
// Nothing unless the location is openable.
std::optional<QString> openAndPlay(const QUrl& location);

// --- Consent ---------------------------------------------------------------

// The probe run after the consent prompt; it launches the app so that the
// prompt names it.
QString automationProbe();

// --- Playing tracks and playlists -------------------------------------------

// A numeric database ID, able to travel in a persistent-ID field: the plain
// decimal text of a whole number from 0 to 2^31 - 1 (a plus sign and leading
// zeros dropped), else the empty text.
QString databaseIDFallback(const QString& id);
// The title cleaned, without any bracketed "from …" note or other bracketed
// part, with runs of white space made one space; how a looser title lookup
// matches a library track.
QString compactMusicLookupTitle(const QString& title);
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

// --- The scratch queue playlist ----------------------------------------------

// An AppleScript list of texts: each escaped and quoted, joined by ", ",
// between braces.
QString appleScriptList(const QStringList& values);
// Fills the one scratch playlist named `queueName` with the plan's tracks
// (reusing it, deleting surplus copies) and starts the target in it.
QString playQueue(const MusicQueuePolicy::QueuePlan& plan, const QString& queueName);
// Deletes every same-named scratch playlist but the first; never launches.
QString removeDuplicateQueues(const QString& queueName);

} // namespace MusicScripts

} // namespace larkspin
