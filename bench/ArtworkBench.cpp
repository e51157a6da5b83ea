/*
 * Times the artwork code on made-up data: looking up a cached song, cleaning the cache folders,
 * trimming an image and making its backdrop, and filling the image cache. main first points the
 * app's folders at a temporary one, and storeHit writes its records there by hand, where the
 * shared ArtworkService then reads them. The cleanup and image benchmarks work without that
 * service. Sizes and file counts are reported as counters beside the times.
 */
#include "artwork/ArtworkCacheEntry.h"
#include "artwork/ArtworkCleanup.h"
#include "artwork/ArtworkImageCache.h"
#include "artwork/ArtworkImagePolicy.h"
#include "artwork/ArtworkKeyPolicy.h"
#include "artwork/ArtworkService.h"
#include "core/AppConfig.h"
#include "bench/ResidentMemory.h"
#include "core/async/ManualClock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace larkspin;

namespace {

// Every folder of the app (HOME and the XDG folders) points into one
// temporary folder made before the application object.
QTemporaryDir& sandbox()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/larkspin-artbench-XXXXXX"));
    return dir;
}

// storeHit writes here directly, so these must match the folders the service reads; otherwise the
// lookup benchmarks stop with "no record".
QString artDir() { return AppConfig::cacheDir() + QStringLiteral("/art"); }
QString metaDir() { return AppConfig::cacheDir() + QStringLiteral("/meta"); }

void writeFile(const QString& path, const QByteArray& bytes, qint64 logicalSize = -1)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    if (logicalSize > bytes.size()) {
        file.resize(logicalSize); // sparse: the size counts, the disk is spared
    }
}

// A hit record for the song; with `withFile`, its image sits in "art".
void storeHit(const QString& title, const QString& channel, bool withFile)
{
    const QString key = *ArtworkKeyPolicy::cacheKey(title, channel, std::nullopt);
    const QString stem = ArtworkKeyPolicy::fileStem(key);
    QDir().mkpath(artDir());
    QDir().mkpath(metaDir());
    ArtworkCacheEntry entry;
    entry.status = QStringLiteral("hit");
    entry.title = title;
    entry.artist = channel;
    entry.artworkURL = QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/a/b/600x600bb.jpg");
    entry.appleURL = QStringLiteral("https://music.apple.com/us/album/x/1?i=2");
    entry.fetchedAt = double(QDateTime::currentSecsSinceEpoch());
    if (withFile) {
        entry.artworkFile = stem + QStringLiteral(".jpg");
        writeFile(artDir() + QLatin1Char('/') + stem + QStringLiteral(".jpg"), QByteArray(4096, 'j'));
    }
    writeFile(metaDir() + QLatin1Char('/') + stem + QStringLiteral(".json"), entry.toBytes());
}

ArtworkService& service()
{
    // Statics are destroyed in reverse order, so clock and network, declared first, outlive the
    // service that was given them.
    static ManualClock clock;
    static QNetworkAccessManager network;
    static auto instance = [] {
        ArtworkService::Options options;
        options.settingsPath = sandbox().filePath(QStringLiteral("settings.ini"));
        return std::make_unique<ArtworkService>(network, clock, options);
    }();
    return *instance;
}

void BM_MemoryHit(benchmark::State& state)
{
    const bool withFile = state.range(0) != 0;
    // Each argument has its own song, so the second run cannot find the first run's entry in
    // memory.
    const QString title = withFile ? QStringLiteral("Harbour Lights") : QStringLiteral("Paper Moons");
    const QString channel = QStringLiteral("June Tides");
    storeHit(title, channel, withFile);
    if (!service().cachedResult(title, channel)) { // the first read fills the memory cache
        state.SkipWithError("no record");
        return;
    }
    for (auto _ : state) {
        auto result = service().cachedResult(title, channel);
        benchmark::DoNotOptimize(result);
    }
}
// 0: a remote link; 1: a cached file, which is checked on every hit.
BENCHMARK(BM_MemoryHit)->Arg(0)->Arg(1);

void BM_DiskRecordHit(benchmark::State& state)
{
    const bool withFile = state.range(0) != 0;
    const QString title = withFile ? QStringLiteral("Salt Roads") : QStringLiteral("Cedar Hours");
    const QString channel = QStringLiteral("June Tides");
    storeHit(title, channel, withFile);
    for (auto _ : state) {
        // Part of the measured time. Without it, only the first pass would read the record from
        // disk; the rest would be memory hits.
        service().clearCache();
        auto result = service().cachedResult(title, channel);
        if (!result) {
            state.SkipWithError("no record");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DiskRecordHit)->Arg(0)->Arg(1);

// 5,000 songs (an image and a record each): a quarter older than 60 days,
// and 250 MiB in all, so both the age and the size rule delete.
void fillCacheFolders(const QString& art, const QString& meta, double now)
{
    // Cleanup deletes from these folders, so each pass has to start again from the same full set.
    QDir(art).removeRecursively();
    QDir(meta).removeRecursively();
    QDir().mkpath(art);
    QDir().mkpath(meta);
    for (int i = 0; i < 5000; ++i) {
        const QString stem = QStringLiteral("song-%1").arg(i);
        // Every fourth song is 70 days old, the others 1 to 50 days, clear of the 60-day limit on
        // both sides. Subtracting i seconds gives each song its own time: song 4 is 70 days and 4
        // seconds old, song 7 is 8 days and 7 seconds.
        const double fetchedAt = now - (i % 4 == 0 ? 70.0 : 1.0 + (i % 50)) * 86'400.0 - i;
        ArtworkCacheEntry entry;
        entry.status = QStringLiteral("hit");
        entry.title = stem;
        entry.artist = QStringLiteral("x");
        entry.artworkFile = stem + QStringLiteral(".jpg");
        entry.fetchedAt = fetchedAt;
        writeFile(meta + QLatin1Char('/') + stem + QStringLiteral(".json"), entry.toBytes());
        // 5,000 times 52,428 bytes is just under 250 MiB; the 3,750 younger songs alone hold about
        // 187.5 MiB.
        writeFile(art + QLatin1Char('/') + stem + QStringLiteral(".jpg"), QByteArray("\xff\xd8"), 52'428);
    }
}

void BM_Cleanup10000Files(benchmark::State& state)
{
    const QString art = sandbox().filePath(QStringLiteral("cleanup/art"));
    const QString meta = sandbox().filePath(QStringLiteral("cleanup/meta"));
    // Taken once and used for both filling and cleaning, so the ages do not drift between passes.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    qsizetype left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillCacheFolders(art, meta, now);
        state.ResumeTiming();
        ArtworkCleanup::run(art, meta, now, ArtworkService::cleanupMaxAge, ArtworkService::cleanupMaxBytes);
        state.PauseTiming();
        left = QDir(art).entryList(QDir::Files).size() + QDir(meta).entryList(QDir::Files).size();
        state.ResumeTiming();
    }
    state.counters["files_left"] = double(left);
}
BENCHMARK(BM_Cleanup10000Files)->Iterations(3)->Unit(benchmark::kMillisecond);

QImage letterboxed600()
{
    QImage image(600, 600, QImage::Format_ARGB32);
    image.fill(Qt::black);
    // Rows 75 to 524 hold the picture, leaving a black bar of 75 rows above and below. Red is 200
    // throughout, so no picture pixel comes near black.
    for (int y = 75; y < 525; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 600; ++x) {
            row[x] = qRgb(200, (x * 7 + y) % 256, (x + y * 3) % 256);
        }
    }
    return image;
}

void BM_Trim600(benchmark::State& state)
{
    const QImage image = letterboxed600();
    for (auto _ : state) {
        auto trim = ArtworkImagePolicy::letterboxTrimmed(image);
        benchmark::DoNotOptimize(trim);
    }
}
BENCHMARK(BM_Trim600)->Unit(benchmark::kMicrosecond);

void BM_Backdrop600(benchmark::State& state)
{
    const QImage image = letterboxed600();
    for (auto _ : state) {
        // Gets the image with its bars, not the trimmed one.
        auto backdrop = ArtworkImagePolicy::backdrop(image);
        benchmark::DoNotOptimize(backdrop);
    }
}
BENCHMARK(BM_Backdrop600)->Unit(benchmark::kMicrosecond);

// 10,000 distinct decoded 600x600 covers (what a 600x600 JPEG decodes to)
// pass through the shared image cache with its default budget. The counters
// give the process's resident growth at its highest and after the cache is
// emptied, next to the budget.
void BM_ImageCacheChurn10000Covers(benchmark::State& state)
{
    const qint64 budget = ArtworkService::Options{}.imageCacheBytes;
    double peakGrowth = 0;
    double afterClear = 0;
    double held = 0;
    for (auto _ : state) {
        ArtworkImageCache cache(budget);
        const double before = residentMiB();
        for (int i = 0; i < 10'000; ++i) {
            // 600 x 600 x 4 bytes is 1,440,000 bytes a cover, about 13.4 GiB over the whole loop,
            // so what stays resident depends on the cache's evictions.
            QImage cover(600, 600, QImage::Format_RGB32);
            // The odd multiplier wraps within 32 bits and keeps the low 24 bits different for each
            // i below 2^24, so all 10,000 covers have different colours; the OR makes them opaque.
            // Filling also touches the pixels, without which the memory might not count as
            // resident.
            cover.fill(QColor::fromRgb(QRgb(0xff000000u | uint(i * 2654435761u))));
            cache.insert(QStringLiteral("file:///covers/%1.jpg").arg(i), cover);
            // About 72 MB of covers pass between two readings, so a shorter peak may be missed.
            if (i % 50 == 0) {
                peakGrowth = std::max(peakGrowth, residentMiB() - before);
            }
        }
        held = double(cache.totalBytes()) / (1024.0 * 1024.0);
        peakGrowth = std::max(peakGrowth, residentMiB() - before);
        cache.clear();
        afterClear = residentMiB() - before;
    }
    state.counters["budget_MiB"] = double(budget) / (1024.0 * 1024.0);
    state.counters["held_MiB"] = held;
    state.counters["rss_peak_growth_MiB"] = peakGrowth;
    state.counters["rss_growth_after_clear_MiB"] = afterClear;
}
BENCHMARK(BM_ImageCacheChurn10000Covers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object and the first use of service(), so that storeHit and
    // the service work in the sandbox and not in the user's own cache.
    const QByteArray home = QFile::encodeName(sandbox().path());
    qputenv("HOME", home);
    qputenv("XDG_CACHE_HOME", home + "/cache");
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_HOME", home + "/data");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
