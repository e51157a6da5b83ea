/*
 * Passes a song row's artwork look-ups straight on to the artwork service, with no cache or checks
 * of its own; the service is held by reference and must outlive this object.
 */
#include "ui/librarypage/RowArtworkLookup.h"

#include "artwork/ArtworkService.h"

namespace larkspin {

std::optional<ArtworkResult> ArtworkServiceRowLookup::cachedResult(const QString& title,
                                                                   const std::optional<QString>& channel,
                                                                   const std::optional<QString>& preferredKey)
{
    return service_.cachedResult(title, channel, preferredKey);
}

QCoro::Task<std::optional<ArtworkResult>> ArtworkServiceRowLookup::resolve(QString title,
                                                                          std::optional<QString> channel,
                                                                          std::optional<QString> preferredKey,
                                                                          bool allowCacheMiss, bool bypassCacheHit)
{
    // Not a coroutine itself: it hands back the service's own task, so the strings are moved on.
    // The last argument is fixed here and callers cannot vary it.
    return service_.resolve(std::move(title), std::move(channel), std::move(preferredKey), allowCacheMiss,
                            bypassCacheHit, true);
}

} // namespace larkspin
