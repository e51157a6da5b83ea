#pragma once

#include <QString>

#include <optional>

// What makes a file in the Music artwork folder usable artwork. Pure file
// reads, any thread.
namespace larkspin::MusicArtworkFile {

// A file this small is a stub or a failed write, never artwork.
inline constexpr qint64 smallestArtwork = 1025;

// What lstat tells of a regular file; a symbolic link is never followed, so
// nothing outside the folder is read through one.
struct Stamp {
    qint64 size = -1;
    qint64 modifiedNs = -1;
};
enum class Kind { missing, regular, foreign };
// foreign: a symbolic link, a folder or anything else not a regular file;
// `stamp` is filled for a regular file only.
Kind look(const QString& path, Stamp* stamp);

// A regular file of `size` bytes holds artwork: it is at least
// smallestArtwork bytes and decodes as an image within the reader's
// allocation limit.
bool holdsArtwork(const QString& path, qint64 size);

// look() then holdsArtwork(): a regular file, not a link, of artwork.
bool isUsable(const QString& path);

} // namespace larkspin::MusicArtworkFile
