#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// One canonical form for the identifiers the system compares and stores, and a
// hash that stays the same across launches so it can name files and keys.
// Pure functions: no state, no I/O; safe on any thread.
namespace larkspin::Normalizer {

// The Music app's persistent ID as 16 lower-case hexadecimal digits. Accepts
// 16 hex digits in either case, a signed or unsigned 64-bit decimal number, and
// a "music:" prefix in any case. Blank input gives the empty text; input it
// cannot read comes back trimmed and lower-cased.
QString normalizeMusicPersistentID(const QString& raw);

// The canonical ID inside a "music:" identifier (prefix case-sensitive), or
// nothing when the text has no such prefix or nothing remains.
std::optional<QString> extractMusicID(const QString& raw);

// The form the Music app's scripts take: the canonical ID in upper case when
// it is 16 hex digits, otherwise the normalised text unchanged.
QString appleScriptMusicPersistentID(const QString& raw);

// The video ID of a bare 11-character ID or of a YouTube link, or nothing.
std::optional<QString> extractVideoID(const QString& raw);

// 64-bit FNV-1a over the UTF-8 bytes with this application's own offset
// basis, as 16 lower-case hex digits. Persisted names depend on the exact
// output, so neither the basis nor the byte order may change.
QString stableHash(QStringView text);

} // namespace larkspin::Normalizer
