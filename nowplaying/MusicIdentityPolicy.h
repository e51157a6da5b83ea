#pragma once

#include "nowplaying/RepeatModeState.h"

#include <QString>

#include <optional>

namespace larkspin {

struct MusicNowPlaying;

// How the coordinator tells Music-app tracks and readings apart: selection and
// track keys, the identity of a reading, the same-song test on titles and the
// repeat mode behind the texts the app and the tab report. Pure functions.
namespace MusicIdentityPolicy {

// "music:<id>" by persistent ID, else "meta:<hash>" of artist, cleaned title
// and album; empty when there is no ID and the title cleans to nothing.
QString musicSelectionKey(const QString& persistentID, const QString& title, const QString& artist,
                          const QString& album);

// Like the selection key, with the whole seconds of the duration in the hash
// and never empty.
QString musicTrackKey(const QString& persistentID, const QString& title, const QString& artist, const QString& album,
                      double duration);

// "music:<id>", else "meta:<title>|<artist>|<album>" in plain text; empty when
// the reading has none of them.
QString musicSnapshotIdentity(const MusicNowPlaying& reading);

// At least one of title, artist, album and persistent ID is not blank.
bool musicSnapshotHasMetadata(const MusicNowPlaying& reading);

// The cleaned titles are equal; a blank first title never matches.
bool sameSong(const QString& a, const QString& b);

// The repeat mode behind a raw value, AppleScript code or tab report; `off`
// for anything it does not recognise.
RepeatModeState normalizedRepeatMode(const std::optional<QString>& text);

// The trimmed text, or nothing when that is empty.
std::optional<QString> optionalTrimmed(const std::optional<QString>& text);

} // namespace MusicIdentityPolicy

} // namespace larkspin
