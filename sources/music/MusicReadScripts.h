#pragma once

#include "sources/music/MusicNowPlaying.h"
#include "sources/music/MusicTrackMetadata.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// The Music app's read scripts and the readers of their replies. Values put
// into a script are escaped (AppleScriptText); replies are outside input and
// every reader copes with anything. Pure functions: no script runs here, and
// the stall rule and the kept reading are the controller's.
namespace MusicReadScripts {

// What is playing: eight fields joined by "|||" (state, name, artist, album,
// persistent ID or else database ID, position, duration, repeat). A stopped
// player's track is read once; a playing one's up to eight times until it
// has a name or an ID, since a track change may be under way.
QString nowPlaying();

// A reply's fields as the app claims them; none for fewer than seven fields.
// Texts trimmed, the ID normalised, numbers read strictly (finiteNumber),
// the repeat field (when there) read as a repeat mode, else "off".
std::optional<MusicNowPlaying> readNowPlayingFields(const QString& output);
// Whether a reading names a track or a state other than "stopped"; what a
// Music app that is not running answers does neither.
bool isMeaningfulReading(const MusicNowPlaying& reading);

// A number in standard notation (optional sign, digits with an optional
// decimal point, optional exponent), the whole trimmed text and nothing
// else, and finite: "nan", "inf", "1e999", "1,5" and "0x10" all give 0.
double finiteNumber(const QString& text);

// Name, artist and album of one library track by persistent ID, else by the
// ID read as a database ID. Nothing for an ID that is blank once trimmed.
std::optional<QString> trackMetadata(const QString& persistentID);
// Three fields joined by "|||"; none for fewer, or all three empty.
std::optional<MusicTrackMetadata> readTrackMetadata(const QString& reply);

// The IDs as the app's scripts take them (normalised, 16 hex digits upper
// case), blanks left out, in order.
QStringList playableCandidates(const QStringList& ids);
// Answers the candidates whose track is not marked "no longer available"
// in the cloud, each followed by ",". An ID the library lacks, or whose
// status cannot be read, is kept.
QString playableIDs(const QStringList& candidates);
// The entries of `ids` (in their given form and order) whose normalised
// form the reply names, the reply's pieces normalised too; none when the
// reply names no ID at all.
std::optional<QStringList> keepPlayable(const QStringList& ids, const QString& reply);

} // namespace MusicReadScripts

} // namespace larkspin
