/*
 * Turns a decoded cover into what one layer draws: the picture, trimmed or blurred as the flags
 * ask, and sometimes a blurred backdrop. In make() trimming comes first, so a backdrop is made
 * from the trimmed picture and cached under that picture's key. The process-wide caches are keyed
 * by QImage::cacheKey(), which copies of an image share, and take no lock, so calls must stay on
 * one thread.
 */
#include "ui/artwork/ArtworkLayerImages.h"

#include "logging/LogService.h"
#include "artwork/ArtworkImagePolicy.h"

#include <QCache>

#include <algorithm>

namespace larkspin {

namespace {

// Costs in KiB; the caches hold the process's shown and recent covers.
constexpr int kTrimBudgetKiB = 64 * 1024;
constexpr int kBackdropBudgetKiB = 8 * 1024;
constexpr int kLoggedImages = 1024;

int costOf(const QImage& image)
{
    // At least 1, so a tiny image still uses up budget: 400 bytes would divide to 0, while 600x600
    // at 4 bytes a pixel costs 1406.
    return std::max(1, int(image.sizeInBytes() / 1024));
}

QCache<qint64, QImage>& trimCache()
{
    static QCache<qint64, QImage> cache(kTrimBudgetKiB);
    return cache;
}

QCache<qint64, QImage>& backdropCache()
{
    static QCache<qint64, QImage> cache(kBackdropBudgetKiB);
    return cache;
}

QCache<qint64, bool>& aspectLogged()
{
    static QCache<qint64, bool> cache(kLoggedImages);
    return cache;
}

} // namespace

QImage ArtworkLayerImages::trimmed(const QImage& raw)
{
    if (raw.isNull()) {
        return raw;
    }
    // The cache may delete its object on a later insert, so callers get a copy, which shares the
    // pixels.
    if (const QImage* hit = trimCache().object(raw.cacheKey())) {
        return *hit;
    }
    auto trim = ArtworkImagePolicy::letterboxTrimmed(raw);
    if (trim.analysed) {
        // An image that needs no trim stands for itself, so the analysis is
        // not repeated.
        trimCache().insert(raw.cacheKey(), new QImage(trim.image), costOf(trim.image));
    }
    return trim.image;
}

QImage ArtworkLayerImages::backdropOf(const QImage& image)
{
    if (image.isNull()) {
        return image;
    }
    if (const QImage* hit = backdropCache().object(image.cacheKey())) {
        return *hit;
    }
    QImage backdrop = ArtworkImagePolicy::backdrop(image);
    // The picture stands in for a missing blur and is not cached, so the next call tries again.
    if (backdrop.isNull()) {
        return image;
    }
    backdropCache().insert(image.cacheKey(), new QImage(backdrop), costOf(backdrop));
    return backdrop;
}

ArtworkLayerImages ArtworkLayerImages::make(const QImage& raw, const ArtworkLayerFlags& flags)
{
    ArtworkLayerImages layer;
    if (flags.tilesWideImages) {
        layer.image = trimmed(raw);
        const double aspect = ArtworkImagePolicy::tileAspect(layer.image);
        if (!aspectLogged().contains(raw.cacheKey())) {
            aspectLogged().insert(raw.cacheKey(), new bool(true));
            LogService::shared().log(ArtworkImagePolicy::tileLogLine(raw, layer.image, aspect),
                                     QStringLiteral("artwork"));
        }
        layer.fitsOverFill = ArtworkImagePolicy::fitsOverFill(aspect);
        if (layer.fitsOverFill) {
            layer.backdrop = backdropOf(layer.image);
        }
        return layer;
    }
    // Only the untiled form reads presentsBlurred; the blur then becomes the picture itself and
    // layer.backdrop stays null.
    layer.image = flags.trimsLetterbox ? trimmed(raw) : raw;
    if (flags.presentsBlurred) {
        layer.image = backdropOf(layer.image);
    }
    return layer;
}

} // namespace larkspin
