#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The caches folder's sub-folders and the tests that artwork and library code
// apply to cached files.
namespace larkspin::CachePaths {

// "art", "meta", "music-art", "navidrome-art", "localfiles-art", "playlists".
QStringList subfolderNames();

// The six sub-folders of AppConfig::cacheDir(), in the order above.
QStringList cacheDirectories();

// Creates every folder of cacheDirectories() with its missing parents; a folder
// that can't be created is skipped and the next one is tried.
void ensureCacheDirectories();

// True only for a non-empty path naming a regular file (a final symbolic link
// is not followed) whose size is greater than zero; any error answers false.
bool isUsableCachedFile(const QString& path);

// The local file a stored artwork reference names ("file://" URL or absolute
// path, surrounding blanks ignored); an empty path for a "file://" text that
// names no local file; none for web addresses, identifiers and blank text.
// Callers that check the same reference often keep this and test the path.
std::optional<QString> localArtworkPath(const QString& reference);

// True when a stored artwork reference points at a local file that is no
// longer a usable cached file; web addresses and identifiers are never dead.
bool isDeadLocalArtworkReference(const QString& reference);

} // namespace larkspin::CachePaths
