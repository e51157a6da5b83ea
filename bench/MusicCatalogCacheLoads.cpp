// The Apple Music song-identifier cache: loading a 50,000-entry file off the
// main thread (load() to loaded(), and the main thread's longest turn
// meanwhile) beside a bare QJsonDocument::fromJson of the same bytes and the
// same 1 ms timer's longest gap with nothing to do; and 100 inserts, each on
// a turn of its own, counting the file's writes (linked or moved into
// place, seen through inotify) beside one bare StoredDocument::write of
// the same dictionary. All figures from the same run.
#include "bench/MainThreadGaps.h"
#include "bench/PrivateHomeMain.h"
#include "core/StoredDocument.h"
#include "settings/SettingsFile.h"
#include "sources/music/MusicCatalogCache.h"
#include "tests/support/FileReplacements.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace larkspin;

constexpr int kEntries = 50'000;
constexpr int kInserts = 100;
const QDateTime kAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

MusicCatalogCache::Entries entries(int count)
{
    MusicCatalogCache::Entries out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        out.insert(MusicCatalogCache::keyFor(QStringLiteral("Song number %1").arg(i), QStringLiteral("Artist %1").arg(i % 700)),
                   {QString::number(1'400'000'000 + i), 1'700'000'000'000 + i});
    }
    return out;
}

struct World {
    QTemporaryDir dir;
    QByteArray bytes = MusicCatalogCache::encode(entries(kEntries));
    QString folder() const { return dir.filePath(QStringLiteral("support")); }
    QString file() const { return QDir(folder()).filePath(QString::fromLatin1(MusicCatalogCache::fileName)); }
    void reset() const { (void)StoredDocument::write(file(), bytes); }
};

World& world()
{
    static World w;
    return w;
}

// Loads a new cache over the file, measuring load() to loaded() in wall
// time and the main thread's longest turn while it runs.
std::unique_ptr<MusicCatalogCache> timedLoad(double* loadMs, bench::Gaps* gaps)
{
    auto cache = std::make_unique<MusicCatalogCache>(world().folder());
    double started = 0;
    *gaps = bench::longestGaps([&](QEventLoop& loop) {
        QObject::connect(cache.get(), &MusicCatalogCache::loaded, &loop, [&] {
            *loadMs = bench::wallMilliseconds() - started;
            loop.quit();
        });
        started = bench::wallMilliseconds();
        cache->load(kAt);
    });
    return cache;
}

// The 1 ms timer's longest gap over the same span with nothing to do.
bench::Gaps idleGaps(double ms)
{
    return bench::longestGaps([ms](QEventLoop& loop) {
        QTimer::singleShot(static_cast<int>(ms) + 1, &loop, &QEventLoop::quit);
    });
}

void BM_LoadFiftyThousandEntries(benchmark::State& state)
{
    World& w = world();
    w.reset();
    std::vector<double> loads, parses, gapWall, gapCpu, idleWall;
    qsizetype loaded = 0;
    for (auto _ : state) {
        double loadMs = 0;
        bench::Gaps gaps;
        const std::unique_ptr<MusicCatalogCache> cache = timedLoad(&loadMs, &gaps);
        loaded = cache->entries().size();
        loads.push_back(loadMs);
        gapWall.push_back(gaps.wall);
        gapCpu.push_back(gaps.cpu);
        idleWall.push_back(idleGaps(loadMs).wall);

        const double started = bench::wallMilliseconds();
        const QJsonDocument bare = QJsonDocument::fromJson(w.bytes);
        parses.push_back(bench::wallMilliseconds() - started);
        benchmark::DoNotOptimize(bare.object().size());
    }
    if (loaded != kEntries) {
        state.SkipWithError("the cache did not load every entry");
    }
    state.counters["load_ms"] = bench::median(loads);
    state.counters["bare_fromJson_ms"] = bench::median(parses);
    state.counters["ratio"] = bench::median(loads) / bench::median(parses);
    state.counters["gap_wall_ms"] = bench::median(gapWall);
    state.counters["gap_cpu_ms"] = bench::median(gapCpu);
    state.counters["idle_gap_wall_ms"] = bench::median(idleWall);
    state.counters["file_MiB"] = static_cast<double>(w.bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadFiftyThousandEntries)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

// 100 songs resolved back to back, each insert on its own turn of the event
// loop, over the loaded 50,000 entries.
void BM_HundredQuickInserts(benchmark::State& state)
{
    World& w = world();
    std::vector<double> burstCpu, untilWritten, bareEncodes, bareWrites;
    int mostWrites = 0;
    int round = 0;
    for (auto _ : state) {
        w.reset();
        double loadMs = 0;
        bench::Gaps gaps;
        const std::unique_ptr<MusicCatalogCache> cache = timedLoad(&loadMs, &gaps);
        test::FileReplacements writes(w.folder(), QString::fromLatin1(MusicCatalogCache::fileName));

        const double startedWall = bench::wallMilliseconds();
        const double startedCpu = bench::threadCpuMicroseconds();
        for (int i = 0; i < kInserts; ++i) {
            cache->insert(QStringLiteral("new-%1-%2").arg(round).arg(i), {QString::number(i), i});
            QCoreApplication::sendPostedEvents();
        }
        burstCpu.push_back((bench::threadCpuMicroseconds() - startedCpu) / 1000);
        cache->waitForIdle();
        untilWritten.push_back(bench::wallMilliseconds() - startedWall);
        mostWrites = std::max(mostWrites, writes.count());
        ++round;

        const double encodeStarted = bench::wallMilliseconds();
        const QByteArray same = MusicCatalogCache::encode(cache->entries());
        bareEncodes.push_back(bench::wallMilliseconds() - encodeStarted);
        const QString bare = QDir(w.folder()).filePath(QStringLiteral("bare.json"));
        const double bareStarted = bench::wallMilliseconds();
        (void)StoredDocument::write(bare, same);
        bareWrites.push_back(bench::wallMilliseconds() - bareStarted);
    }
    state.counters["writes_most"] = mostWrites;
    state.counters["burst_main_cpu_ms"] = bench::median(burstCpu);
    state.counters["until_written_ms"] = bench::median(untilWritten);
    state.counters["bare_encode_ms"] = bench::median(bareEncodes);
    state.counters["bare_writeFile_ms"] = bench::median(bareWrites);
}
BENCHMARK(BM_HundredQuickInserts)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
