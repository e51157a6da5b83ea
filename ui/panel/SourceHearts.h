#pragma once

#include "ui/panel/FavoriteHeart.h"

namespace larkspin {

class FavoritesStore;
class LocalFilesStore;
class MusicLovedCache;
class SpotifyLibraryStore;
class SubsonicStore;

// Each source's heart of the playing song, made once by the composition
// root. The stores must outlive the heart they are handed to.
namespace SourceHearts {

// By the page's video, or by the same song in another upload.
SourceHeart youtube(FavoritesStore& favorites);
// By the Music app's track or, without one, by its song; also filled while
// the app says the track is loved.
SourceHeart music(FavoritesStore& favorites, MusicLovedCache& loved);
// By the Spotify track's URI: in the Spotify library's Liked Songs while
// that library is connected, else in the favourites. No library: the
// favourites always.
SourceHeart spotify(FavoritesStore& favorites, SpotifyLibraryStore* library);
// By the in-app player's track.
SourceHeart localFiles(FavoritesStore& favorites, LocalFilesStore& store);
// The server's stars.
SourceHeart subsonic(SubsonicStore& store);

} // namespace SourceHearts

} // namespace larkspin
