// The library stores' costs that the user waits for: loading 5,000
// favourites at start-up (main thread), the heart's uncached YouTube match
// over them, laying a saved order over a 5,000-track list, recording a
// displayed state while a song plays, and one update of a 5,000-track
// YouTube playlist run. Each figure has a bare baseline from the same run:
// reading the same file into the same records (timed in the same iterations,
// the load's figures are its counters load_ms, bare_read_ms and ratio), one pass comparing video
// IDs, copying the list, stamping the time on the entry, one pass comparing
// the tab's video with the run's.
#include "bench/MainThreadGaps.h"
#include "core/PlayerState.h"
#include "core/async/ManualClock.h"
#include "library/FavoritesPolicy.h"
#include "library/FavoritesStore.h"
#include "library/PlaylistOrderStore.h"
#include "library/PlaylistStore.h"
#include "library/RecentHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace larkspin;

constexpr int kCount = 5000;

QString videoID(int i)
{
    return QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0'));
}

QByteArray favouritesFile()
{
    QJsonArray array;
    for (int i = 0; i < kCount; ++i) {
        const int kind = i % 4;
        const QString ref = kind == 1 ? QStringLiteral("music:%1").arg(i, 16, 16, QLatin1Char('0'))
            : kind == 2               ? QStringLiteral("localfile:album/%1.flac").arg(i)
                                      : videoID(i);
        array.append(QJsonObject{
            {"id", ref}, {"title", QStringLiteral("Song number %1 (Official Video)").arg(i)},
            {"artist", QStringLiteral("Artist %1").arg(i % 300)}, {"artworkURL", "https://img.example/a.jpg"},
            {"thumbnailURL", ""}, {"videoID", ref}, {"url", ""}, {"addedAt", 1'700'000'000.0 + i},
            {"source", kind == 1 ? "music" : kind == 2 ? "local_files" : "youtube"},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void writeFavourites(const QTemporaryDir& dir, const QByteArray& bytes)
{
    QFile file(QDir(dir.path()).filePath(QString::fromLatin1(FavoritesStore::fileName)));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Two files of the same favourites: one as an older version left it, without
// image keys (every load works them out until a save writes them), and one
// as the store itself writes it after loading that one.
struct World {
    QTemporaryDir dir;
    QTemporaryDir savedDir;
    QByteArray bytes = favouritesFile();
    ManualClock clock;
    World()
    {
        writeFavourites(dir, bytes);
        FavoritesStore store(clock, FavoritesStore::Dependencies{.supportDir = dir.path(), .log = [](auto&, auto&) {}});
        writeFavourites(savedDir, FavoritesPolicy::encode(store.items()));
    }
    QString folder(bool saved) const { return saved ? savedDir.path() : dir.path(); }
};

World& world()
{
    static World w;
    return w;
}

// The same file read, parsed and each favourite's texts taken out of the
// document into the record the store keeps: what any loader of these
// favourites pays, with none of the store's checks and repairs.
QList<FavoriteTrack> bareRead(const QString& folder)
{
    QFile file(QDir(folder).filePath(QString::fromLatin1(FavoritesStore::fileName)));
    file.open(QIODevice::ReadOnly);
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    QList<FavoriteTrack> items;
    items.reserve(array.size());
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        FavoriteTrack e;
        e.id = o.value(QLatin1String("id")).toString();
        e.title = o.value(QLatin1String("title")).toString();
        e.artist = o.value(QLatin1String("artist")).toString();
        e.artworkURL = o.value(QLatin1String("artworkURL")).toString();
        e.thumbnailURL = o.value(QLatin1String("thumbnailURL")).toString();
        e.videoID = o.value(QLatin1String("videoID")).toString();
        e.url = o.value(QLatin1String("url")).toString();
        e.addedAt = o.value(QLatin1String("addedAt")).toDouble();
        e.source = o.value(QLatin1String("source")).toString();
        e.imageKey = o.value(QLatin1String("imageKey")).toString();
        items.append(std::move(e));
    }
    return items;
}

// The store's load at start-up against the bare read of the same file, both
// in each iteration (their order alternating) and in the main thread's CPU
// time, so that the ratio holds while other work on the machine comes and
// goes. Neither pays for dropping what it read: start-up keeps the list, and
// the store's teardown waits for its queue to finish folding the titles.
void BM_LoadFavourites(benchmark::State& state, bool saved)
{
    World& w = world();
    std::vector<double> loads;
    std::vector<double> bareReads;
    const auto timed = [](auto&& work) {
        const double start = bench::threadCpuMicroseconds();
        auto made = work();
        return std::pair{bench::threadCpuMicroseconds() - start, std::move(made)};
    };
    for (auto _ : state) {
        const auto loadOnce = [&] {
            auto [took, store] = timed([&] {
                return std::make_unique<FavoritesStore>(
                    w.clock, FavoritesStore::Dependencies{.supportDir = w.folder(saved), .log = [](auto&, auto&) {}});
            });
            benchmark::DoNotOptimize(store->count());
            loads.push_back(took);
        };
        const auto readOnce = [&] {
            auto [took, items] = timed([&] { return bareRead(w.folder(saved)); });
            benchmark::DoNotOptimize(items.size());
            bareReads.push_back(took);
        };
        if (loads.size() % 2 == 0) {
            loadOnce();
            readOnce();
        } else {
            readOnce();
            loadOnce();
        }
    }
    const double load = bench::median(loads);
    const double bare = bench::median(bareReads);
    state.counters["load_ms"] = load / 1000;
    state.counters["bare_read_ms"] = bare / 1000;
    state.counters["ratio"] = load / bare;
}
BENCHMARK_CAPTURE(BM_LoadFavourites, older_file, false)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_LoadFavourites, saved_file, true)->Unit(benchmark::kMillisecond)->Iterations(15);

const QList<FavoriteTrack>& loadedItems()
{
    static const QList<FavoriteTrack> items = [] {
        World& w = world();
        FavoritesStore store(w.clock, FavoritesStore::Dependencies{.supportDir = w.dir.path(), .log = [](auto&, auto&) {}});
        return store.items();
    }();
    return items;
}

// A song that is no favourite: the whole list is walked twice (by ID, by
// title). Every title folded anew: the cost before the store has folded them.
void BM_YouTubeMatchFoldingEveryTitle(benchmark::State& state)
{
    const QList<FavoriteTrack>& items = loadedItems();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FavoritesPolicy::youtubeMatchID(items, QStringLiteral("zzzzzzzzzzz"),
                                                                 QStringLiteral("Nothing Like It (Live)"),
                                                                 QStringLiteral("Nobody")));
    }
}
BENCHMARK(BM_YouTubeMatchFoldingEveryTitle)->Unit(benchmark::kMicrosecond);

// The store's answer for a new song each time (never a cached answer), with
// the favourites' titles folded once.
void BM_YouTubeMatchUncached(benchmark::State& state)
{
    World& w = world();
    FavoritesStore store(w.clock, FavoritesStore::Dependencies{.supportDir = w.dir.path(), .log = [](auto&, auto&) {}});
    (void)store.youtubeFavoriteMatchID(std::nullopt, QStringLiteral("warm"), {});
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.youtubeFavoriteMatchID(QStringLiteral("zzzzzzzzzzz"),
                                                              QStringLiteral("Nothing Like It %1").arg(++n),
                                                              QStringLiteral("Nobody")));
    }
}
BENCHMARK(BM_YouTubeMatchUncached)->Unit(benchmark::kMicrosecond);

void BM_YouTubeMatchBaseline(benchmark::State& state)
{
    const QList<FavoriteTrack>& items = loadedItems();
    const QString wanted = QStringLiteral("zzzzzzzzzzz");
    for (auto _ : state) {
        int hits = 0;
        for (const FavoriteTrack& e : items) {
            hits += e.videoID == wanted;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_YouTubeMatchBaseline)->Unit(benchmark::kMicrosecond);

Playlist bigList()
{
    Playlist p;
    for (int i = 0; i < kCount; ++i) {
        Track t;
        t.id = t.videoID = videoID(i);
        t.title = QStringLiteral("Track %1").arg(i);
        p.items.append(t);
    }
    return p;
}

void BM_OrderApply(benchmark::State& state)
{
    const Playlist list = bigList();
    QStringList order;
    for (int i = kCount - 1; i >= 0; i -= 2) { // reversed, half of the list, plus ids that left
        order << videoID(i) << QStringLiteral("gone%1").arg(i);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlaylistOrderPolicy::apply(list, order));
    }
}
BENCHMARK(BM_OrderApply)->Unit(benchmark::kMicrosecond);

void BM_OrderApplyBaseline(benchmark::State& state)
{
    const Playlist list = bigList();
    for (auto _ : state) {
        Playlist copy = list;
        copy.items = QList<Track>(list.items.begin(), list.items.end()); // a deep copy of the items
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_OrderApplyBaseline)->Unit(benchmark::kMicrosecond);

// The same song's displayed state four times a second: the playedAt-only
// updates are held to one write per 10 s.
void BM_RecentIngestPlaying(benchmark::State& state)
{
    QTemporaryDir dir;
    ManualClock clock;
    RecentHistoryStore store(clock, RecentHistoryStore::Dependencies{dir.path(), nullptr, [](auto&, auto&) {}});
    PlayerState playing;
    playing.track = QStringLiteral("Song");
    playing.artist = QStringLiteral("Artist");
    playing.url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    playing.state = QStringLiteral("playing");
    for (auto _ : state) {
        clock.advance(std::chrono::milliseconds(250));
        store.ingest(playing);
    }
    store.waitForWrites();
}
BENCHMARK(BM_RecentIngestPlaying)->Unit(benchmark::kMicrosecond);

// What any recorder of the same song pays, against which the store is
// measured: the state's texts compared with the last state's, the time
// stamped on the first of the list's entries, and the list written out as
// JSON every 10 s (one state in 40).
void BM_RecentIngestBaseline(benchmark::State& state)
{
    PlayerState playing;
    playing.track = QStringLiteral("Song");
    playing.artist = QStringLiteral("Artist");
    playing.url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    playing.state = QStringLiteral("playing");
    const PlayerState last = playing;
    QJsonObject entry{{"id", "dQw4w9WgXcQ"}, {"videoID", "dQw4w9WgXcQ"}, {"title", playing.track},
                      {"artist", playing.artist}, {"url", playing.url}, {"source", "youtube"}};
    QJsonArray list{entry};
    int n = 0;
    double now = 1'700'000'000;
    for (auto _ : state) {
        playing.position += 0.25;
        const bool same = playing.track == last.track && playing.artist == last.artist && playing.url == last.url
                       && playing.artURL == last.artURL && playing.artPath == last.artPath
                       && playing.state == last.state;
        if (same) {
            entry.insert(QStringLiteral("playedAt"), now += 0.25);
            list.replace(0, entry);
        }
        if (++n % 40 == 0) {
            benchmark::DoNotOptimize(QJsonDocument(list).toJson(QJsonDocument::Compact));
        }
    }
}
BENCHMARK(BM_RecentIngestBaseline)->Unit(benchmark::kMicrosecond);

// The tab's state while a track of a 5,000-track run plays: each update
// finds the video in the list and keeps the run where it is.
void BM_RunSyncWithPlayback(benchmark::State& state)
{
    ManualClock clock;
    PlaylistStore::Dependencies deps;
    deps.log = [](auto&, auto&) {};
    PlaylistStore store(clock, std::move(deps));
    const Playlist list = bigList();
    store.activatePlaylist(list, list.items[kCount - 1], kCount - 1);
    clock.advance(std::chrono::seconds(6)); // past the wait for the chosen track
    PlayerState playing;
    playing.url = QStringLiteral("https://www.youtube.com/watch?v=") + list.items[kCount - 1].videoID;
    playing.state = QStringLiteral("playing");
    playing.duration = 300;
    double position = 10;
    for (auto _ : state) {
        playing.position = (position += 0.25);
        benchmark::DoNotOptimize(store.syncWithPlayback(playing, PlaybackSource::youtube, QStringLiteral("off")));
    }
}
BENCHMARK(BM_RunSyncWithPlayback)->Unit(benchmark::kMicrosecond);

void BM_RunSyncBaseline(benchmark::State& state)
{
    const Playlist list = bigList();
    const QString video = list.items[kCount - 1].videoID;
    for (auto _ : state) {
        qsizetype hits = 0;
        for (const Track& t : list.items) {
            hits += t.videoID == video ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RunSyncBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
