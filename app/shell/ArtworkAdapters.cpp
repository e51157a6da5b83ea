/*
 * Wraps the artwork service in the callable shapes that the playlists, the file and Subsonic
 * stores and the now-playing service expect. Each public function returns a lambda holding a
 * QPointer to the service, and the lambda passes its arguments to a coroutine. Cover lookups all
 * end in resolveWith, while images go through load. Two adapters hand back the task itself; the
 * other two drop it and answer through a `done` callback.
 */
#include "app/shell/ArtworkAdapters.h"

#include "artwork/ArtworkService.h"

#include <QPointer>

namespace larkspin::ArtworkAdapters {

namespace {

// Takes its parameters by value because the coroutine can suspend: references to a caller's
// strings could dangle by the time it resumes.
QCoro::Task<std::optional<ArtworkResult>> resolveWith(QPointer<ArtworkService> service, QString title,
                                                     std::optional<QString> channel, std::optional<QString> key,
                                                     bool allowCacheMiss, bool bypassCacheHit, bool musicBrainz)
{
    // QPointer turns null when the service is destroyed, so the check belongs here, at the moment
    // of the call, and not where the adapter was made.
    if (!service) {
        co_return std::nullopt;
    }
    co_return co_await service->resolve(std::move(title), std::move(channel), std::move(key), allowCacheMiss,
                                        bypassCacheHit, musicBrainz);
}

// Every catalogue fall-back asks the same way: a miss is asked again next
// time, a cached hit is used, MusicBrainz follows the iTunes catalogue.
QCoro::Task<std::optional<ArtworkResult>> resolveCatalogue(QPointer<ArtworkService> service, QString title,
                                                          std::optional<QString> artist, QString key)
{
    // The flags are allowCacheMiss, bypassCacheHit and musicBrainz, in that order. This is a plain
    // function that passes the task on, with no coroutine frame of its own.
    return resolveWith(std::move(service), std::move(title), std::move(artist), std::move(key), false, false, true);
}

// Runs on when its task object is dropped; the caller's `done` guards its own
// owner.
QCoro::Task<void> lookUp(QPointer<ArtworkService> service, LocalFilesStore::CatalogueQuery query,
                         std::function<void(std::optional<LocalFilesStore::CatalogueArtwork>)> done)
{
    const std::optional<ArtworkResult> found =
        co_await resolveCatalogue(service, query.title, query.artist, query.preferredKey);
    // A result without a cover address counts as no result, even if it carries a catalogue link.
    if (found && !found->artworkURL.isEmpty()) {
        done(LocalFilesStore::CatalogueArtwork{found->artworkURL, found->appleURL});
    } else {
        done(std::nullopt);
    }
}

QCoro::Task<void> load(QPointer<ArtworkService> service, QString artPath, QString remoteURL,
                       std::function<void(std::optional<QImage>)> done)
{
    // Stays empty when the service is gone, so `done` is still called, with none.
    std::optional<QImage> image;
    if (service) {
        image = co_await service->loadImage(std::move(artPath), std::move(remoteURL));
    }
    // A null QImage becomes nullopt, which leaves callers a single form of "no image" to test for.
    if (image && image->isNull()) {
        image.reset();
    }
    done(std::move(image));
}

} // namespace

MusicPlaylistArtwork::ArtworkResolve resolve(ArtworkService& service)
{
    return [service = QPointer<ArtworkService>(&service)](QString title, std::optional<QString> channel,
                                                         std::optional<QString> key, bool allowCacheMiss,
                                                         bool bypassCacheHit, bool musicBrainz) {
        return resolveWith(service, std::move(title), std::move(channel), std::move(key), allowCacheMiss,
                           bypassCacheHit, musicBrainz);
    };
}

LocalFilesStore::CatalogueLookup catalogueLookup(ArtworkService& service)
{
    return [service = QPointer<ArtworkService>(&service)](
               const LocalFilesStore::CatalogueQuery& query,
               std::function<void(std::optional<LocalFilesStore::CatalogueArtwork>)> done) {
        // The query arrives by reference but lookUp takes it by value, so the coroutine keeps its
        // own copy after this lambda returns. With the service already gone, `done` runs before
        // the call returns.
        lookUp(service, query, std::move(done));
    };
}

SubsonicStore::FallbackArtwork subsonicFallback(ArtworkService& service)
{
    return [service = QPointer<ArtworkService>(&service)](QString title, std::optional<QString> artist,
                                                          QString preferredKey) {
        return resolveCatalogue(service, std::move(title), std::move(artist), std::move(preferredKey));
    };
}

NowPlayingService::ArtworkImageLoader imageLoader(ArtworkService& service)
{
    return [service = QPointer<ArtworkService>(&service)](const QString& artPath, const QString& remoteURL,
                                                          std::function<void(std::optional<QImage>)> done) {
        // Both strings are copied into the coroutine's parameters here, for the same reason as in
        // catalogueLookup.
        load(service, artPath, remoteURL, std::move(done));
    };
}

} // namespace larkspin::ArtworkAdapters
