#pragma once

#include "library/MusicPlaylistArtwork.h"
#include "nowplaying/NowPlayingService.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"

namespace larkspin {

class ArtworkService;

// The artwork service in the shapes its users take it. Each adapter holds the
// service weakly: once it is gone a lookup answers nothing and an image load
// answers none, so a late caller never reaches a destroyed service.
namespace ArtworkAdapters {

// The catalogue fall-back of the local-files store: the track's own cache key,
// no remembered misses, a cached hit used, and MusicBrainz after the iTunes
// catalogue. Only the cover's address and its catalogue link are handed on.
LocalFilesStore::CatalogueLookup catalogueLookup(ArtworkService& service);

// The same lookup for the Subsonic store, whose key the store computes.
SubsonicStore::FallbackArtwork subsonicFallback(ArtworkService& service);

// The image of the system now-playing information: a cached file path or a
// "file://" link is read from disk, a web address goes through the service's
// download and decoded-image cache.
NowPlayingService::ArtworkImageLoader imageLoader(ArtworkService& service);

// The service's resolve as the Music playlists' artwork fill-in asks it.
MusicPlaylistArtwork::ArtworkResolve resolve(ArtworkService& service);

} // namespace ArtworkAdapters

} // namespace larkspin
