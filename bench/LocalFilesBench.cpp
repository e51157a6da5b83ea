// Local music folder: a whole scan against a bare TagLib loop over the same
// files, the main thread during a scan, the memory the library holds per
// track, and search keystrokes against a plain substring loop.
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/localfiles/LocalFolderScanner.h"
#include "sources/localfiles/TagReadStream.h"
#include "core/async/SystemClock.h"
#include "platform/LoginItem.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "app/shell/QuickSearchAdapters.h"
#include "bench/LibraryPageWorld.h"
#include "bench/MainThreadGaps.h"
#include "bench/QuickSearchWorld.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <fcntl.h>
#include <unistd.h>
#include <time.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace larkspin;

namespace {

constexpr int folderFiles = 20000;
constexpr int searchTracks = 20000;

// Silent MPEG frames with a real ID3v2 tag: what a music folder mostly holds.
// LARKSPIN_BENCH_MUSIC names a folder to keep the files in between runs
// (written once, when it does not exist yet); a temporary folder otherwise.
const QString& fixtureFolder()
{
    static std::unique_ptr<QTemporaryDir> temporary;
    static const QString path = [] {
        QString root = qEnvironmentVariable("LARKSPIN_BENCH_MUSIC");
        if (root.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/larkspin-bench-XXXXXX"));
            root = temporary->path();
        } else if (QFileInfo::exists(root + QStringLiteral("/.complete"))) {
            return root;
        }
        QByteArray frame(417, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90);
        const QByteArray audio = frame.repeated(4);
        for (int i = 0; i < folderFiles; ++i) {
            const QString folder = root + QStringLiteral("/Artist %1/Album %2").arg(i / 200).arg(i / 20);
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/%1 Song %2.mp3").arg(i % 20 + 1, 2, 10, QLatin1Char('0')).arg(i);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(audio);
            f.close();
            TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
            TagLib::PropertyMap map;
            map.replace("TITLE", TagLib::String(QStringLiteral("Song %1").arg(i).toStdString()));
            map.replace("ARTIST", TagLib::String(QStringLiteral("Artist %1").arg(i / 200).toStdString()));
            map.replace("ALBUM", TagLib::String(QStringLiteral("Album %1").arg(i / 20).toStdString()));
            map.replace("TRACKNUMBER", TagLib::String(QStringLiteral("%1/20").arg(i % 20 + 1).toStdString()));
            map.replace("DISCNUMBER", TagLib::String("1/1"));
            ref.file()->setProperties(map);
            ref.save();
        }
        QFile(root + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
        return root;
    }();
    return path;
}

using bench::Gaps;
using bench::longestGaps;
using bench::median;
using bench::threadCpuMicroseconds;
using bench::wallMilliseconds;

double processCpuMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Drops the files' pages from the page cache (no root needed): the next read
// comes from the disk, as on the first scan after a boot.
void evict(const QStringList& paths)
{
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

// The floor: TagLib opening each file and reading the fields a scan reads,
// on as many threads as the scan reads with, nothing else. Through TagLib's
// own file stream, or through the scan's (what is left beside it is the
// walk, the album order and the library).
enum class Stream { TagLibs, Scans };
void bareTagLibLoop(const QStringList& paths, int threads, Stream stream = Stream::TagLibs)
{
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1)) {
            std::optional<TagReadStream> ours;
            if (stream == Stream::Scans) {
                ours.emplace(paths[i]);
            }
            TagLib::FileRef ref = ours ? TagLib::FileRef(&*ours, true, TagLib::AudioProperties::Fast)
                                       : TagLib::FileRef(QFile::encodeName(paths[i]).constData(), true,
                                                         TagLib::AudioProperties::Fast);
            if (ref.isNull() || ref.tag() == nullptr) {
                continue;
            }
            benchmark::DoNotOptimize(ref.tag()->title());
            benchmark::DoNotOptimize(ref.tag()->artist());
            benchmark::DoNotOptimize(ref.tag()->album());
            benchmark::DoNotOptimize(ref.file()->properties());
            benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
}

LocalFolderScanner::Request requestFor(const QString& root)
{
    LocalFolderScanner::Request request;
    request.root = root;
    return request;
}

QStringList fixturePaths()
{
    const std::stop_token neverStopped;
    return LocalFolderScanner::enumerate(fixtureFolder(), LocalFilesPolicy::scanLimit, neverStopped, {})->files;
}

// A whole scan (walk, tags, album order, library and search keys) against the
// bare loop on the same thread count, in turns in the same run; arg 0 with
// the files in the page cache, arg 1 with them evicted before each run. The
// bare loop runs twice: through TagLib's own file stream (the floor the scan
// is held to) and through the scan's stream (the reading alone).
void BM_ScanAgainstBareTagLib(benchmark::State& state)
{
    const bool cold = state.range(0) == 1;
    const QStringList paths = fixturePaths();
    const std::stop_token neverStopped;
    enum Run { Scan, Bare, BareSameStream, Runs };
    std::vector<double> wall[Runs];
    std::vector<double> cpu[Runs];
    qsizetype files = 0;
    int first = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < Runs; ++turn) {
            const int run = (first + turn) % Runs;
            if (cold) {
                evict(paths);
            }
            const double t0 = wallMilliseconds();
            const double c0 = processCpuMilliseconds();
            if (run == Scan) {
                auto outcome = LocalFolderScanner::scan(requestFor(fixtureFolder()), neverStopped, {});
                wall[run].push_back(wallMilliseconds() - t0);
                cpu[run].push_back(processCpuMilliseconds() - c0);
                files = outcome->files.size();
            } else {
                bareTagLibLoop(paths, LocalFilesPolicy::maxConcurrentTagReads,
                               run == Bare ? Stream::TagLibs : Stream::Scans);
                wall[run].push_back(wallMilliseconds() - t0);
                cpu[run].push_back(processCpuMilliseconds() - c0);
            }
        }
        first = (first + 1) % Runs;
    }
    state.counters["files"] = double(files);
    state.counters["scan_ms"] = median(wall[Scan]);
    state.counters["bare_ms"] = median(wall[Bare]);
    state.counters["share_of_bare_speed"] = median(wall[Bare]) / median(wall[Scan]);
    // CPU time of all threads: what the work costs, whatever else the machine runs.
    state.counters["scan_cpu_ms"] = median(cpu[Scan]);
    state.counters["bare_cpu_ms"] = median(cpu[Bare]);
    state.counters["share_of_bare_cpu"] = median(cpu[Bare]) / median(cpu[Scan]);
    state.counters["same_stream_cpu_ms"] = median(cpu[BareSameStream]);
    state.counters["share_of_same_stream_cpu"] = median(cpu[BareSameStream]) / median(cpu[Scan]);
}
BENCHMARK(BM_ScanAgainstBareTagLib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// A rescan with nothing changed keeps every record: walk, stamps, album order
// and library, against a first scan in the same run.
void BM_RescanUnchanged(benchmark::State& state)
{
    const std::stop_token neverStopped;
    std::vector<double> firsts;
    std::vector<double> rescans;
    for (auto _ : state) {
        double t0 = wallMilliseconds();
        auto first = LocalFolderScanner::scan(requestFor(fixtureFolder()), neverStopped, {});
        double t1 = wallMilliseconds();
        LocalFolderScanner::Request again = requestFor(fixtureFolder());
        again.previous = first->files;
        auto rescan = LocalFolderScanner::scan(again, neverStopped, {});
        double t2 = wallMilliseconds();
        firsts.push_back(t1 - t0);
        rescans.push_back(t2 - t1);
        benchmark::DoNotOptimize(rescan);
    }
    state.counters["first_scan_ms"] = median(firsts);
    state.counters["rescan_ms"] = median(rescans);
    state.counters["rescan_share"] = median(rescans) / median(firsts);
}
BENCHMARK(BM_RescanUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

class NoLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return false; }
    Result<void> enable() override { return {}; }
    Result<void> disable() override { return {}; }
};

// The longest the main thread went without running its event loop while the
// store scanned the folder, as a 1 ms timer's largest gap in wall time and in
// the main thread's own CPU time (which a loaded machine does not stretch),
// against the same timer with nothing scanning, in the same run.
void BM_MainThreadDuringScan(benchmark::State& state)
{
    const QString root = fixtureFolder();
    QTemporaryDir home;
    SystemClock clock;
    NoLoginItem loginItem;
    SettingsStore settings(home.path() + QStringLiteral("/settings.json"), clock, loginItem);
    std::vector<double> scanningWall;
    std::vector<double> scanningCpu;
    std::vector<double> idleWall;
    std::vector<double> idleCpu;
    for (auto _ : state) {
        const Gaps idle = longestGaps([](QEventLoop& loop) { QTimer::singleShot(1000, &loop, &QEventLoop::quit); });
        LocalFilesStore::Dependencies deps;
        deps.log = [](const QString&, const QString&) {};
        LocalFilesStore store(settings, clock, std::move(deps));
        const Gaps scanning = longestGaps([&](QEventLoop& loop) {
            QObject::connect(&store, &LocalFilesStore::isScanningChanged, &loop, [&loop](bool busy) {
                if (!busy) {
                    QTimer::singleShot(200, &loop, &QEventLoop::quit);
                }
            });
            store.chooseFolder(root);
        });
        store.forgetFolder();
        idleWall.push_back(idle.wall);
        idleCpu.push_back(idle.cpu);
        scanningWall.push_back(scanning.wall);
        scanningCpu.push_back(scanning.cpu);
    }
    state.counters["stall_wall_ms"] = median(scanningWall);
    state.counters["stall_cpu_ms"] = median(scanningCpu);
    state.counters["idle_gap_wall_ms"] = median(idleWall);
    state.counters["idle_gap_cpu_ms"] = median(idleCpu);
}
BENCHMARK(BM_MainThreadDuringScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

QList<ScannedFile> syntheticLibrary(int count)
{
    QList<ScannedFile> files;
    for (int i = 0; i < count; ++i) {
        ScannedFile f;
        f.path = QStringLiteral("/music/Artist %1/Album %2/%3 Song %4.flac").arg(i / 200).arg(i / 20).arg(i % 20).arg(i);
        f.title = QStringLiteral("Song number %1 of the evening").arg(i);
        f.artist = QStringLiteral("Artist %1").arg(i / 200);
        f.album = QStringLiteral("Album %1").arg(i / 20);
        f.duration = 200;
        f.trackNumber = i % 20;
        files.append(f);
    }
    return files;
}

// Heap the finished library holds per track, less the text payload itself.
void BM_LibraryMemoryPerTrack(benchmark::State& state)
{
    const QList<ScannedFile> files = syntheticLibrary(searchTracks);
    qint64 textBytes = 0;
    for (const ScannedFile& f : files) {
        // The texts a track keeps: id, title, artist, videoID, sourceURL, path
        // and album in UTF-16, and its search text in UTF-8 with its line feed.
        textBytes += 2 * (16 + f.title.size() + f.artist.size() + 26 + 7 + f.path.size() + f.path.size() +
                          f.album.size()) +
                     f.title.size() + f.artist.size() + f.album.size() + 12 + 1;
    }
    double perTrack = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        auto library = std::make_unique<LocalFilesPolicy::Library>(LocalFilesPolicy::buildLibrary(files, 0));
        const size_t after = mallinfo2().uordblks;
        perTrack = (double(after - before) - double(textBytes)) / searchTracks;
        benchmark::DoNotOptimize(library);
    }
    state.counters["bytes_per_track_beyond_text"] = perTrack;
}
BENCHMARK(BM_LibraryMemoryPerTrack)->Iterations(1);

// The floor for one keystroke: every key, as UTF-8, tested for every word
// with the C library's byte search; nothing kept.
using ByteTexts = std::vector<std::string>;

ByteTexts utf8Texts(const QStringList& texts)
{
    ByteTexts out;
    out.reserve(std::size_t(texts.size()));
    for (const QString& text : texts) {
        out.push_back(text.toStdString());
    }
    return out;
}

qsizetype plainSubstringLoop(const ByteTexts& keys, const ByteTexts& words)
{
    qsizetype hits = 0;
    for (const std::string& key : keys) {
        bool all = true;
        for (const std::string& word : words) {
            if (!::memmem(key.data(), key.size(), word.data(), word.size())) {
                all = false;
                break;
            }
        }
        hits += all ? 1 : 0;
    }
    return hits;
}

// Typing a query one character at a time over 20,000 tracks, against the plain
// loop over the same keys for each prefix, timed in thread CPU time in the
// same iteration. Arg 0: a typical query (one album), arg 1: a broad one.
void BM_SearchKeystrokes(benchmark::State& state)
{
    const auto library = LocalFilesPolicy::buildLibrary(syntheticLibrary(searchTracks), 0);
    const ByteTexts keys = utf8Texts(library.searchTexts.texts());
    const QString query = state.range(0) == 0 ? QStringLiteral("album 42 evening") : QStringLiteral("artist 7 evening");
    double searchTime = 0;
    double plainTime = 0;
    double firstSearch = 0;
    double firstPlain = 0;
    qsizetype hits = 0;
    qsizetype keystrokes = 0;
    for (auto _ : state) {
        LocalFilesPolicy::SearchResult previous;
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const QString typed = query.left(n);
            const ByteTexts words = utf8Texts(LocalFilesPolicy::searchWords(typed));
            double t0 = threadCpuMicroseconds();
            benchmark::DoNotOptimize(plainSubstringLoop(keys, words));
            double t1 = threadCpuMicroseconds();
            previous = LocalFilesPolicy::search(library.searchTexts, typed, previous);
            double t2 = threadCpuMicroseconds();
            plainTime += t1 - t0;
            searchTime += t2 - t1;
            ++keystrokes;
        }
        hits = previous.matches.size();
        // The whole query at once, with no previous keystroke to narrow.
        const ByteTexts words = utf8Texts(LocalFilesPolicy::searchWords(query));
        double t0 = threadCpuMicroseconds();
        benchmark::DoNotOptimize(plainSubstringLoop(keys, words));
        double t1 = threadCpuMicroseconds();
        benchmark::DoNotOptimize(LocalFilesPolicy::search(library.searchTexts, query, {}));
        double t2 = threadCpuMicroseconds();
        firstPlain += t1 - t0;
        firstSearch += t2 - t1;
    }
    const double runs = double(state.iterations());
    state.counters["hits"] = double(hits);
    state.counters["keystroke_us"] = searchTime / double(keystrokes);
    state.counters["plain_keystroke_us"] = plainTime / double(keystrokes);
    state.counters["keystroke_ratio"] = searchTime / plainTime;
    state.counters["whole_query_us"] = firstSearch / runs;
    state.counters["plain_whole_query_us"] = firstPlain / runs;
    state.counters["whole_query_ratio"] = firstSearch / firstPlain;
}
BENCHMARK(BM_SearchKeystrokes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The library page showing its search over a local folder of 20,000 songs:
// the real store, its scan answered with the synthetic library.
class SearchPageWorld : public bench::LibraryPageWorld {
public:
    explicit SearchPageWorld(const LocalFilesPolicy::Library& library)
        : LibraryPageWorld(PlaybackSource::localFiles, scanAnswering(library), [](LibraryPageWorld& world) {
            world.localFiles->chooseFolder(world.dir.path());
            world.localFiles->waitForBackgroundWork();
            world.settle();
        })
    {
        panelState.setPanelVisible(true);
        settle();
        if (localFiles->tracks().size() != library.tracks.size()) {
            qFatal("the store did not take the library");
        }
    }

    static LocalFilesStore::Dependencies scanAnswering(const LocalFilesPolicy::Library& library)
    {
        LocalFilesStore::Dependencies deps;
        deps.scan = test::scanAnswering(library);
        return deps;
    }

    // One keystroke until the rows one screen shows have been read.
    qsizetype type(const QString& text)
    {
        page->setGlobalSearchText(text);
        QCoreApplication::processEvents(); // the page refreshes on the next turn
        KeyedListModel& rows = *page->searchRows();
        if (!text.isEmpty() && rows.count() == 0) {
            qFatal("no rows shown");
        }
        qsizetype read = 0;
        for (int i = 0; i < std::min(rows.count(), rowsOnScreen); ++i) {
            read += rows.value(i, QStringLiteral("title")).toString().size();
        }
        return read + rows.count();
    }

    static constexpr int rowsOnScreen = 12;
};

// Quick search over the same store, as the composition root wires it, its
// source the local folder.
class QuickSearchOverStore {
public:
    explicit QuickSearchOverStore(SearchPageWorld& world)
        : library_(StoreQuickSearchLibrary::Stores{
              .favorites = *world.favorites,
              .recents = *world.recents,
              .localFiles = *world.localFiles,
              .settings = *world.settings,
              .musicLibrary = world.music,
          })
        , search_(*world.settings, world.clock, library_)
    {
        if (search_.model->source() != PlaybackSource::localFiles) {
            qFatal("quick search does not search the local folder");
        }
    }

    // One keystroke until the rows one screen shows have been read.
    qsizetype type(const QString& text)
    {
        search_.model->setQuery(text);
        QCoreApplication::processEvents();
        auto& rows = *static_cast<QAbstractItemModel*>(search_.model->rowsModel());
        if (!text.isEmpty() && rows.rowCount() == 0) {
            qFatal("no rows shown");
        }
        qsizetype read = 0;
        for (int i = 0; i < std::min(rows.rowCount(), SearchPageWorld::rowsOnScreen); ++i) {
            read += rows.data(rows.index(i, 0), QuickSearchRowsModel::TitleRole).toString().size();
        }
        return read + rows.rowCount();
    }

private:
    StoreQuickSearchLibrary library_;
    QuickSearchModelOver search_;
};

// Typing "artist 7 evening" one character at a time over 20,000 local songs,
// each keystroke through `type` until the rows on screen are read, against
// the plain loop over the same keys in the same iteration, in thread CPU
// time. Arg 0: the early keystrokes (one and two characters: nearly every
// song matches); arg 1: the rest of it. Beside them, what copying every
// hit's track cost each keystroke before the rows were made on demand.
template <typename Type>
void keystrokesToVisibleRows(benchmark::State& state, const LocalFilesPolicy::Library& library,
                             SearchPageWorld& world, Type type)
{
    const QString query = QStringLiteral("artist 7 evening");
    const ByteTexts keys = utf8Texts(library.searchTexts.texts());
    const bool early = state.range(0) == 0;
    double rowsTime = 0;
    double plainTime = 0;
    double copyTime = 0;
    qsizetype keystrokes = 0;
    qsizetype hits = 0;
    // One untimed pass first: the title cleaner compiles its patterns at its
    // first use in the process (about 1.8 ms once), which is no keystroke's.
    for (qsizetype n = 1; n <= query.size(); ++n) {
        benchmark::DoNotOptimize(type(query.left(n)));
    }
    for (auto _ : state) {
        type(QString());
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const QString typed = query.left(n);
            const bool counted = early ? n <= 2 : n > 2;
            const ByteTexts words = utf8Texts(LocalFilesPolicy::searchWords(typed));
            const double t0 = threadCpuMicroseconds();
            benchmark::DoNotOptimize(plainSubstringLoop(keys, words));
            const double t1 = threadCpuMicroseconds();
            benchmark::DoNotOptimize(type(typed));
            const double t2 = threadCpuMicroseconds();
            if (counted) {
                const TrackPicks shown{world.localFiles->tracks(), world.localFiles->search(typed)};
                const double t3 = threadCpuMicroseconds();
                benchmark::DoNotOptimize(shown.picked());
                copyTime += threadCpuMicroseconds() - t3;
                plainTime += t1 - t0;
                rowsTime += t2 - t1;
                hits += shown.size();
                ++keystrokes;
            }
        }
    }
    state.counters["hits_per_keystroke"] = double(hits) / double(keystrokes);
    state.counters["rows_us"] = rowsTime / double(keystrokes);
    state.counters["plain_us"] = plainTime / double(keystrokes);
    state.counters["rows_ratio"] = rowsTime / plainTime;
    state.counters["copy_every_hit_us"] = copyTime / double(keystrokes);
}

// The library page's search: the store's search, the result pane's rows,
// the list model's update and a screen of rows.
void BM_KeystrokeToVisibleRows(benchmark::State& state)
{
    const auto library = LocalFilesPolicy::buildLibrary(syntheticLibrary(searchTracks), 0);
    SearchPageWorld world(library);
    keystrokesToVisibleRows(state, library, world, [&world](const QString& typed) { return world.type(typed); });
}
BENCHMARK(BM_KeystrokeToVisibleRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// Quick search's local source: the store's search, the published rows and
// a screen of them from the list's model.
void BM_QuickSearchKeystrokeToVisibleRows(benchmark::State& state)
{
    const auto library = LocalFilesPolicy::buildLibrary(syntheticLibrary(searchTracks), 0);
    SearchPageWorld world(library);
    QuickSearchOverStore quickSearch(world);
    keystrokesToVisibleRows(state, library, world,
                            [&quickSearch](const QString& typed) { return quickSearch.type(typed); });
}
BENCHMARK(BM_QuickSearchKeystrokeToVisibleRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
