// Local music folder: a whole scan against a bare TagLib loop over the same
// files, the memory the library holds per track, and word search.
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalFolderScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <memory>

using namespace larkspin;

namespace {

constexpr int folderFiles = 10000;
constexpr int searchTracks = 20000;

// Silent MPEG frames with a real ID3v2 tag: what a music folder mostly holds.
const QString& fixtureFolder()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/larkspin-bench-XXXXXX"));
        QByteArray frame(417, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90);
        const QByteArray audio = frame.repeated(4);
        for (int i = 0; i < folderFiles; ++i) {
            const QString folder = d->path() + QStringLiteral("/Artist %1/Album %2").arg(i / 200).arg(i / 20);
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
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

void BM_ScanFolder(benchmark::State& state)
{
    const QString root = fixtureFolder();
    const std::atomic_bool cancelled{false};
    qsizetype files = 0;
    for (auto _ : state) {
        auto outcome = LocalFolderScanner::scan(root, cancelled, {});
        files = outcome->files.size();
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations() * files);
    state.counters["files"] = double(files);
}
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: open each file with TagLib and read the same fields, one at a time.
void BM_BareTagLibLoop(benchmark::State& state)
{
    const QString root = fixtureFolder();
    const std::atomic_bool cancelled{false};
    const QStringList paths = LocalFolderScanner::enumerate(root, LocalFilesPolicy::scanLimit, cancelled, {})->files;
    for (auto _ : state) {
        for (const QString& path : paths) {
            TagLib::FileRef ref(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Fast);
            if (ref.isNull() || ref.tag() == nullptr) {
                continue;
            }
            benchmark::DoNotOptimize(ref.tag()->title());
            benchmark::DoNotOptimize(ref.tag()->artist());
            benchmark::DoNotOptimize(ref.tag()->album());
            benchmark::DoNotOptimize(ref.file()->properties());
            benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_BareTagLibLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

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
        // The texts a track keeps: id, title, artist, videoID, sourceURL, path,
        // album and its search text.
        textBytes += 2 * (16 + f.title.size() + f.artist.size() + 26 + 7 + f.path.size() + f.path.size() +
                          f.album.size() + f.title.size() + f.artist.size() + f.album.size() + 12);
    }
    double perTrack = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        auto library = std::make_unique<LocalFilesPolicy::Library>(LocalFilesPolicy::buildLibrary(
            QStringLiteral("/music"), files, 0));
        const size_t after = mallinfo2().uordblks;
        perTrack = (double(after - before) - double(textBytes)) / searchTracks;
        benchmark::DoNotOptimize(library);
    }
    state.counters["bytes_per_track_beyond_text"] = perTrack;
}
BENCHMARK(BM_LibraryMemoryPerTrack)->Iterations(1);

void BM_SearchThreeWords(benchmark::State& state)
{
    const auto library = LocalFilesPolicy::buildLibrary(QStringLiteral("/music"), syntheticLibrary(searchTracks), 0);
    // A typical query (one album's songs) and a broad one (half the library).
    const QString query = state.range(0) == 0 ? QStringLiteral("album 42 evening") : QStringLiteral("artist 7 evening");
    qsizetype hits = 0;
    for (auto _ : state) {
        const QStringList words = LocalFilesPolicy::searchWords(query);
        QList<Track> found;
        found.reserve(library.tracks.size());
        for (qsizetype i = 0; i < library.tracks.size(); ++i) {
            if (LocalFilesPolicy::matchesAllWords(library.searchTexts[i], words)) {
                found.append(library.tracks[i]);
            }
        }
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SearchThreeWords)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
