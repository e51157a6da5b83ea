#pragma once

#include "sources/localfiles/ScannedFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// TagLib behind plain values: safe to call from any thread, one file per call.
namespace larkspin::LocalTagReader {

// Title, artist, album, duration, disc and track number, with the file-name
// fall-backs applied and every text cut to TextLengthPolicy::maxLength, and
// the stamp of the file that was read. Never fails: an unreadable file keeps
// the defaults (and no stamp).
ScannedFile readTag(const QString& path);

// The first embedded picture that has data (ID3v2 APIC, MP4 covr, FLAC and
// Vorbis pictures), or nothing.
std::optional<QByteArray> embeddedPicture(const QString& path);

} // namespace larkspin::LocalTagReader
