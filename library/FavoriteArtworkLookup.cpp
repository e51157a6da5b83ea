/*
 * Forwards both look-ups to the artwork service, each awaited in its own coroutine. The strings
 * come in by value, so the coroutine holds its own copies until it moves them into the service
 * call.
 */
#include "library/FavoriteArtworkLookup.h"

#include "artwork/ArtworkService.h"

namespace larkspin {

QCoro::Task<std::optional<ArtworkResult>> ArtworkServiceLookup::resolve(QString title, QString artist, QString imageKey)
{
    co_return co_await service_.resolve(std::move(title), std::move(artist), std::move(imageKey),
                                        /*allowCacheMiss*/ false, /*bypassCacheHit*/ false,
                                        /*allowMusicBrainzFallback*/ true);
}

QCoro::Task<QString> ArtworkServiceLookup::cacheRemoteArtwork(QString remoteURL, QString key)
{
    co_return co_await service_.cacheRemoteArtwork(std::move(remoteURL), std::move(key));
}

} // namespace larkspin
