#include "artwork/ArtworkImageCache.h"

namespace larkspin {

ArtworkImageCache::ArtworkImageCache(qint64 maxBytes) : cache_(maxBytes) {}

std::optional<QImage> ArtworkImageCache::image(const QString& key) const
{
    if (const QImage* found = cache_.object(key)) {
        return *found;
    }
    return std::nullopt;
}

void ArtworkImageCache::insert(const QString& key, const QImage& image)
{
    // An image larger than the whole budget is simply not kept.
    cache_.insert(key, new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
}

void ArtworkImageCache::clear()
{
    cache_.clear();
}

} // namespace larkspin
