// The Music library reader: a 20,000-row track-list reply parsed and
// de-duplicated beside a bare split of the same text into lines and fields;
// and the cached artwork answer for a valid file already known beside a bare
// QFileInfo stat of the same file. All figures from the same run.
#include "PrivateHomeMain.h"

#include "core/Normalizer.h"
#include "core/async/ManualClock.h"
#include "core/async/SerialQueue.h"
#include "sources/music/MusicLibraryReplies.h"
#include "sources/music/MusicLibraryService.h"
#include "tests/support/FakeAppleScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace larkspin;

constexpr int kRows = 20'000;

// Rows as the bulk script writes them: a 16-digit persistent ID, name,
// artist and album. One row in twenty repeats an earlier one (the same song
// in the library twice), one in ten has accented text, one in fifty no
// album, and the fields carry the app's stray spaces.
QString libraryReply()
{
    QString reply;
    reply.reserve(kRows * 90);
    for (int i = 0; i < kRows; ++i) {
        const int n = i % 20 == 19 ? i - 7 : i;
        const QString id = QStringLiteral("%1").arg(quint64(0x1F00AB0000000000ull) + quint64(n), 16, 16, QLatin1Char('0'))
                               .toUpper();
        const QString title = n % 10 == 0 ? QStringLiteral("Caf\u00e9 Song %1").arg(n) : QStringLiteral("Evening Song %1").arg(n);
        const QString artist = QStringLiteral("The Midnight Owls %1").arg(n % 300);
        const QString album = n % 50 == 0 ? QString() : QStringLiteral("Live at the Arena, Volume %1").arg(n % 1200);
        reply += id + QStringLiteral("||| ") + title + QStringLiteral(" |||") + artist + QStringLiteral("|||") + album
                 + u'\n';
    }
    return reply;
}

const QString& reply()
{
    static const QString text = libraryReply();
    return text;
}

void BM_ParseAndDedupeTwentyThousandRows(benchmark::State& state)
{
    const QString& text = reply();
    qsizetype kept = 0;
    for (auto _ : state) {
        const QList<Track> tracks = MusicLibraryReplies::dedupeTracks(MusicLibraryReplies::parseTrackRows(text));
        kept = tracks.size();
        benchmark::DoNotOptimize(tracks.constData());
    }
    if (kept != kRows - kRows / 20) {
        state.SkipWithError("the reply did not keep one track per distinct row");
    }
    state.counters["kept"] = double(kept);
    state.counters["reply_KiB"] = double(text.size() * 2) / 1024.0;
}
BENCHMARK(BM_ParseAndDedupeTwentyThousandRows)->Unit(benchmark::kMillisecond);

// The same text split into lines and "|||" fields, each field looked at
// once, and nothing kept.
void BM_BareSplitTwentyThousandRows(benchmark::State& state)
{
    const QString& text = reply();
    for (auto _ : state) {
        qsizetype fields = 0;
        qsizetype chars = 0;
        for (const QStringView line : QStringView(text).tokenize(u'\n')) {
            for (const QStringView field : line.tokenize(u"|||")) {
                ++fields;
                chars += field.size();
            }
        }
        benchmark::DoNotOptimize(fields + chars);
    }
}
BENCHMARK(BM_BareSplitTwentyThousandRows)->Unit(benchmark::kMillisecond);

// A service over a runner that is never asked (the cached answer runs no
// script) and a folder holding one valid artwork file in the hashed name.
struct ArtworkWorld {
    ArtworkWorld()
    {
        QImage image(300, 300, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                image.setPixel(x, y, seed >> 8);
            }
        }
        if (!image.save(file, "JPG", 90)) {
            qFatal("the bench's artwork file could not be written");
        }
    }

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("music-art"));
    bool made = QDir().mkpath(folder);
    QString id = QStringLiteral("1F00AB00CAFE0042");
    QString file = QDir(folder).filePath(Normalizer::stableHash(QStringLiteral("music-") + id) + QStringLiteral(".jpg"));
    test::FakeAppleScriptRunner runner;
    ManualClock clock;
    MusicLibraryService service{runner, clock, {}, folder};
};

ArtworkWorld& artwork()
{
    static ArtworkWorld w;
    return w;
}

void BM_CachedArtworkHit(benchmark::State& state)
{
    ArtworkWorld& w = artwork();
    // The first look decodes the file and remembers it; every timed one is a hit.
    if (!w.service.cachedArtworkURL(w.id)) {
        state.SkipWithError("the artwork file was not taken as valid");
        return;
    }
    for (auto _ : state) {
        std::optional<QString> url = w.service.cachedArtworkURL(w.id);
        benchmark::DoNotOptimize(url);
    }
    // A hit that decoded would now refuse the file: the same size and the
    // same modification time, to the nanosecond, over bytes that are no image.
    struct stat before {};
    QFile out(w.file);
    const QByteArray name = QFile::encodeName(w.file);
    bool rewritten = ::stat(name.constData(), &before) == 0 && out.open(QIODevice::ReadWrite)
                     && out.write(QByteArray(before.st_size, 'x')) == before.st_size && out.flush();
    out.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    rewritten = rewritten && ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
    if (!rewritten) {
        state.SkipWithError("the artwork file could not be rewritten");
        return;
    }
    if (!w.service.cachedArtworkURL(w.id)) {
        state.SkipWithError("a hit decoded the file");
    }
    const qint64 size = before.st_size;
    state.counters["file_KiB"] = double(size) / 1024.0;
}
BENCHMARK(BM_CachedArtworkHit)->Unit(benchmark::kMicrosecond);

// The bare stat of the same file, with its existence and size read.
void BM_BareFileInfoStat(benchmark::State& state)
{
    const ArtworkWorld& w = artwork();
    for (auto _ : state) {
        const QFileInfo info(w.file);
        benchmark::DoNotOptimize(info.exists() && info.isFile() && info.size() > 1024);
    }
}
BENCHMARK(BM_BareFileInfoStat)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
