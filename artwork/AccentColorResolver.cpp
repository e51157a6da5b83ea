/*
 * Answers three questions about a cover through one coroutine, lookUp(): its accent colour, its
 * average luminance and its samples. The public methods only pick the Reading, which pairs a
 * compute function with a cache of its own. A lookup goes from the trimmed key to the cache, then
 * to the image load, then to the worker queue for the computation, and ends by storing the value.
 * Both waits are followed by a check that the Private holding the caches still exists.
 */
#include "artwork/AccentColorResolver.h"

#include "artwork/ArtworkService.h"
#include "core/async/SerialQueue.h"

#include <QCache>
#include <QImage>

#include <functional>
#include <memory>
#include <stop_token>

namespace larkspin {

namespace {

// One operation's cache and how it reads a cover.
template <typename T>
struct Reading {
    Reading(std::optional<T> (*compute)(const QImage&), qsizetype (*cost)(const T&), qsizetype maxCost)
        : compute(compute), cost(cost), cache(maxCost)
    {
    }

    std::optional<T> (*const compute)(const QImage&);
    // What an entry takes out of maxCost: 1 for a single value, which makes that bound a count of
    // keys, and bytes for samples.
    qsizetype (*const cost)(const T&);
    QCache<QString, T> cache;
};

qsizetype oneEntry(const QColor&) { return 1; }
qsizetype oneEntry(const double&) { return 1; }
qsizetype sampleBytes(const std::vector<ColorSample>& samples)
{
    // Counts the elements alone: 576 samples of 24 bytes cost 13,824.
    return qsizetype(samples.size() * sizeof(ColorSample));
}

} // namespace

struct AccentColorResolver::Private {
    Private(ArtworkService& artwork, Bounds bounds)
        : artwork(artwork),
          colors(&AccentColorPolicy::accentColor, &oneEntry, bounds.colors),
          luminances(&AccentColorPolicy::averageLuminance, &oneEntry, bounds.luminances),
          samples(&AccentColorPolicy::samples, &sampleBytes, bounds.sampleBytes)
    {
    }

    // Its worker thread starts with the first cover to read: a session that
    // never asks for a colour (the compact layout alone) keeps no idle thread.
    SerialQueue& queue()
    {
        // Nothing locks this check, so it must stay on one thread.
        if (!worker) {
            worker = std::make_unique<SerialQueue>(QStringLiteral("Larkspin.accentColors"));
        }
        return *worker;
    }
    // The queue as a lookup asks for it, once it has an image to read.
    std::function<SerialQueue&()> queueOnDemand()
    {
        // Holds a bare this: call it only while Private lives, as lookUp() does by testing
        // lifetime first.
        return [this]() -> SerialQueue& { return queue(); };
    }

    ArtworkService& artwork;
    std::stop_source lifetime;
    Reading<QColor> colors;
    Reading<double> luminances;
    Reading<std::vector<ColorSample>> samples;
    // Declared last, so it is destroyed first, while the caches still exist.
    std::unique_ptr<SerialQueue> worker;
};

namespace {

// The three operations differ only in their reading. Only the image load and
// the queue suspend; after each the resolver may be gone.
template <typename T>
QCoro::Task<std::optional<T>> lookUp(ArtworkService& artwork, std::function<SerialQueue&()> queue,
                                     std::stop_token lifetime, Reading<T>& reading, QString key, QString artPath,
                                     QString artURL)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty()) {
        co_return std::nullopt;
    }
    if (const T* hit = reading.cache.object(trimmed)) {
        // A copy, because the object belongs to the cache and goes when its entry is dropped.
        co_return *hit;
    }
    std::optional<QImage> image = co_await artwork.loadImage(artPath, artURL);
    // The token shares its state with the stop source, so it can be asked after Private is gone;
    // reading and queue cannot. This test must therefore come before the next line uses either of
    // them.
    if (lifetime.stop_requested() || !image) {
        co_return std::nullopt;
    }
    // The work carries its own function pointer and image, so the worker thread never touches the
    // resolver or its caches.
    std::optional<T> value = co_await queue().run([compute = reading.compute, image = std::move(*image)] {
        return compute(image);
    });
    if (lifetime.stop_requested() || !value) {
        co_return std::nullopt;
    }
    // The cache owns the new object and deletes it at once if its cost exceeds the whole bound.
    // The caller is therefore given the local value, not the cached one.
    reading.cache.insert(trimmed, new T(*value), reading.cost(*value));
    co_return value;
}

} // namespace

AccentColorResolver::AccentColorResolver(ArtworkService& artwork) : AccentColorResolver(artwork, Bounds{}) {}

AccentColorResolver::AccentColorResolver(ArtworkService& artwork, Bounds bounds)
    : d(std::make_unique<Private>(artwork, bounds))
{
}

AccentColorResolver::~AccentColorResolver()
{
    d->lifetime.request_stop();
}

QCoro::Task<std::optional<QColor>> AccentColorResolver::resolveColor(QString key, QString artPath, QString artURL)
{
    return lookUp(d->artwork, d->queueOnDemand(), d->lifetime.get_token(), d->colors, std::move(key),
                  std::move(artPath), std::move(artURL));
}

QCoro::Task<std::optional<double>> AccentColorResolver::averageLuminance(QString key, QString artPath,
                                                                         QString artURL)
{
    return lookUp(d->artwork, d->queueOnDemand(), d->lifetime.get_token(), d->luminances, std::move(key),
                  std::move(artPath), std::move(artURL));
}

QCoro::Task<std::optional<std::vector<ColorSample>>> AccentColorResolver::coverSamples(QString key, QString artPath,
                                                                                      QString artURL)
{
    return lookUp(d->artwork, d->queueOnDemand(), d->lifetime.get_token(), d->samples, std::move(key), std::move(artPath),
                  std::move(artURL));
}

AccentColorResolver::Occupancy AccentColorResolver::occupancy() const
{
    return Occupancy{d->colors.cache.size(), d->luminances.cache.size(), d->samples.cache.size(),
                     d->samples.cache.totalCost()};
}

} // namespace larkspin
