#pragma once

#include <QString>

#include <optional>

// The keys that name a song's artwork in the caches, and the file names made
// from them. Pure functions.
namespace larkspin::ArtworkKeyPolicy {

// SHA-1 of the UTF-8 bytes as 40 lower-case hexadecimal digits.
QString deterministicHash(const QString& text);

// A channel name without " - Topic", "VEVO" and "Official" (anywhere, any
// case) and with runs of blanks collapsed.
QString normalizeChannel(const std::optional<QString>& channel);

// "v2-" and the trimmed preferred key, or the hash of the normalised channel
// and the cleaned title; none when the title cleans to nothing.
std::optional<QString> cacheKey(const QString& title, const std::optional<QString>& channel,
                                const std::optional<QString>& preferredKey);
// The same from an already cleaned, non-empty title.
QString cacheKeyForCleanTitle(const QString& cleanedTitle, const std::optional<QString>& channel,
                              const std::optional<QString>& preferredKey);

QString deterministicImageKey(const std::optional<QString>& appleMusicTrackID,
                              const std::optional<QString>& youtubeVideoID, const QString& title,
                              const QString& artist, const std::optional<QString>& album);

// The stem of a cache file for a key. Keys come from callers and from outside
// text, so only a plain name (1-200 of [A-Za-z0-9._-], no "..", not starting
// with a dot) is used as it is; any other key is replaced by its SHA-1.
QString fileStem(const QString& key);

} // namespace larkspin::ArtworkKeyPolicy
