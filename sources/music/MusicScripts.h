#pragma once

#include "sources/music/MusicRepeatMode.h"

#include <QString>
#include <QStringList>

#include <optional>

class QUrl;

namespace larkspin {

// The AppleScript texts that drive the Music app's player (transport,
// volume, repeat, opening a location, the consent probe), each built from its
// values, with the rules that turn those values into script text; playing
// tracks and playlists is MusicPlayScripts'. Values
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

} // namespace MusicScripts

} // namespace larkspin
