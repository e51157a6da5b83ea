#pragma once

#include "ui/panel/FavoriteHeart.h"

namespace larkspin {

class FavoritesStore;
class LocalFilesStore;
class SubsonicStore;

// Each source's heart of the playing song, made once by the composition
// root. The stores must outlive the heart they are handed to.
namespace SourceHearts {

// By the page's video, or by the same song in another upload.
SourceHeart youtube(FavoritesStore& favorites);
// By the Music app's track or, without one, by its song.
SourceHeart music(FavoritesStore& favorites);
// By the Spotify track's URI.
SourceHeart spotify(FavoritesStore& favorites);
// By the in-app player's track.
SourceHeart localFiles(FavoritesStore& favorites, LocalFilesStore& store);
// The server's stars.
SourceHeart subsonic(SubsonicStore& store);

} // namespace SourceHearts

} // namespace larkspin
