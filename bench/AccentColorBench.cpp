#include "artwork/AccentColorPolicy.h"
#include "artwork/AccentColorResolver.h"
#include "artwork/ArtworkImageCache.h"
#include "artwork/ArtworkService.h"
#include "bench/PrivateHomeMain.h"
#include "bench/ResidentMemory.h"
#include "core/async/ManualClock.h"
#include "core/async/SerialQueue.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>

#include <cstdint>
#include <limits>
#include <memory>

#include <malloc.h>

using namespace larkspin;

namespace {

// What a 600 x 600 JPEG cover decodes to: opaque RGB32, every pixel its own.
QImage cover(int side, int seed = 0)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            row[x] = qRgb((x * 5 + seed) % 256, (y * 3 + seed * 7) % 256, (x + y + seed * 13) % 256);
        }
    }
    return image;
}

const QImage& cover600()
{
    static const QImage image = cover(600);
    return image;
}

void BM_AccentOf600Cover(benchmark::State& state)
{
    for (auto _ : state) {
        auto accent = AccentColorPolicy::accentColor(cover600());
        benchmark::DoNotOptimize(accent);
    }
}
BENCHMARK(BM_AccentOf600Cover)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LuminanceOf600Cover(benchmark::State& state)
{
    for (auto _ : state) {
        auto luminance = AccentColorPolicy::averageLuminance(cover600());
        benchmark::DoNotOptimize(luminance);
    }
}
BENCHMARK(BM_LuminanceOf600Cover)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Baseline of both: a plain loop summing the same cover's bytes, already in
// the format they are read in.
void BM_BareByteSumOf600Cover(benchmark::State& state)
{
    const QImage bytes = cover600().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* const data = bytes.constBits();
    const qsizetype size = bytes.sizeInBytes();
    for (auto _ : state) {
        std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
        for (qsizetype i = 0; i < size; i += 4) {
            red += data[i];
            green += data[i + 1];
            blue += data[i + 2];
            alpha += data[i + 3];
        }
        benchmark::DoNotOptimize(red + green + blue + alpha);
    }
}
BENCHMARK(BM_BareByteSumOf600Cover)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SamplesOf600Cover(benchmark::State& state)
{
    for (auto _ : state) {
        auto samples = AccentColorPolicy::samples(cover600());
        benchmark::DoNotOptimize(samples);
    }
}
BENCHMARK(BM_SamplesOf600Cover)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Baseline: the bare smooth scale to 24 x 24.
void BM_BareScaleOf600CoverTo24(benchmark::State& state)
{
    for (auto _ : state) {
        QImage thumbnail = cover600().scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(thumbnail);
    }
}
BENCHMARK(BM_BareScaleOf600CoverTo24)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct Artwork {
    explicit Artwork(qint64 imageCacheBytes)
    {
        ArtworkService::Options options;
        options.settingsPath = QDir::home().filePath(QStringLiteral("settings.ini"));
        options.imageCacheBytes = imageCacheBytes;
        service = std::make_unique<ArtworkService>(network, clock, options);
    }
    ManualClock clock;
    QNetworkAccessManager network;
    std::unique_ptr<ArtworkService> service;
};

QString writtenCover(const QString& name, const QImage& image)
{
    const QString path = QDir::home().filePath(name);
    if (!QFileInfo::exists(path)) {
        image.save(path, "PNG");
    }
    return path;
}

// A first request for a new key, from the caller's side: wall time is its
// latency; CPU time is the main thread's share, the reading itself runs on
// the resolver's queue. The cover is already decoded in the artwork cache.
void BM_ResolverAccentRoundTrip(benchmark::State& state)
{
    Artwork artwork(ArtworkService::Options{}.imageCacheBytes);
    AccentColorResolver resolver(*artwork.service);
    const QString path = writtenCover(QStringLiteral("cover600.png"), cover600());
    int key = 0;
    for (auto _ : state) {
        auto accent = QCoro::waitFor(resolver.resolveColor(QString::number(++key), path, QString()));
        benchmark::DoNotOptimize(accent);
    }
}
BENCHMARK(BM_ResolverAccentRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Baseline: the same reading sent to a bare queue and awaited.
void BM_BareQueueAccentRoundTrip(benchmark::State& state)
{
    SerialQueue queue(QStringLiteral("bench"));
    const QImage image = cover600();
    for (auto _ : state) {
        auto accent = QCoro::waitFor(queue.run([image] { return AccentColorPolicy::accentColor(image); }));
        benchmark::DoNotOptimize(accent);
    }
}
BENCHMARK(BM_BareQueueAccentRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

double heapMiB()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// 10,000 distinct covers through all three operations. Arg 1: the caches'
// default bounds; arg 0: no bound (what unbounded caches would keep). The
// covers are 32 x 32, so the artwork's own 1 MiB image cache stays out of
// the figures: what the caches keep does not depend on a cover's size, and
// every cover is opaque, so each keeps the full 576 samples.
void BM_Memory10000Covers(benchmark::State& state)
{
    constexpr int kCovers = 10'000;
    static const QStringList paths = [] {
        QDir().mkpath(QDir::home().filePath(QStringLiteral("covers")));
        QStringList out;
        for (int i = 0; i < kCovers; ++i) {
            out << writtenCover(QStringLiteral("covers/%1.png").arg(i), cover(32, i));
        }
        return out;
    }();
    AccentColorResolver::Bounds bounds;
    if (state.range(0) == 0) {
        bounds.colors = bounds.luminances = std::numeric_limits<qsizetype>::max();
        bounds.sampleBytes = std::numeric_limits<qint64>::max();
    }
    for (auto _ : state) {
        Artwork artwork(1024 * 1024);
        AccentColorResolver resolver(*artwork.service, bounds);
        const double rssBefore = residentMiB();
        const double heapBefore = heapMiB();
        for (int i = 0; i < kCovers; ++i) {
            const QString key = QStringLiteral("cover-%1").arg(i);
            benchmark::DoNotOptimize(QCoro::waitFor(resolver.resolveColor(key, paths[i], QString())));
            benchmark::DoNotOptimize(QCoro::waitFor(resolver.averageLuminance(key, paths[i], QString())));
            benchmark::DoNotOptimize(QCoro::waitFor(resolver.coverSamples(key, paths[i], QString())));
        }
        artwork.service->imageCache().clear();
        const double heapAfter = heapMiB();
        state.counters["rss_before_MiB"] = rssBefore;
        state.counters["rss_after_MiB"] = residentMiB();
        state.counters["caches_heap_MiB"] = heapAfter - heapBefore;
        const AccentColorResolver::Occupancy held = resolver.occupancy();
        state.counters["colors"] = double(held.colors);
        state.counters["luminances"] = double(held.luminances);
        state.counters["sample_covers"] = double(held.sampleCovers);
        state.counters["sample_MiB"] = double(held.sampleBytes) / (1024.0 * 1024.0);
    }
    state.counters["bound_sample_MiB"] =
        state.range(0) == 0 ? 0.0 : double(bounds.sampleBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Memory10000Covers)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
