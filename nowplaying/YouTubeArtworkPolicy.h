#pragma once

#include "artwork/ArtworkResult.h"

#include <QString>

// Which catalogue artwork may stand for a YouTube video: the identity a
// lookup is kept under, which titles are worth looking up, and whether a
// catalogue answer is likely the same song. Pure functions.
namespace larkspin::YouTubeArtworkPolicy {

// "<track key>#<hash>", else "yt:<video>#<hash>", else "ytmeta:<hash>"; the
// hash is of the cleaned title and the artist, lower-cased.
QString identity(const QString& trackKey, const QString& title, const QString& artist, const QString& videoID);

// Not empty, a loading text, a generic title or a single character.
bool shouldRunLookup(const QString& track);

// A song title as compared: cleaned, lower-cased, without a featuring tail,
// only a-z, digits and single spaces.
QString normalizedTitle(const QString& title);

// A channel or artist name as compared: lower-cased, without " - Topic" and
// the word "vevo", only a-z, digits and single spaces.
QString normalizedArtist(const QString& artist);

// The titles are related (or share half their words) and, when the request
// names an artist, the answer's artist agrees with it.
bool isLikelyMatch(const QString& requestTitle, const QString& requestArtist, const ArtworkResult& result);

// A match from a source the app can name.
bool accepts(const QString& requestTitle, const QString& requestArtist, const std::optional<ArtworkResult>& result);

} // namespace larkspin::YouTubeArtworkPolicy
