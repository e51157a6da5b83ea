// Apple Music search's row filter (catalogue rows the library already shows)
// and the song-identifier cache's hit, each against a bare loop over the same
// data in the same run: the three sets alone, and a key's hash and lookup.
#include "PrivateHomeMain.h"

#include "core/Normalizer.h"
#include "sources/music/MusicKitController.h"

#include "core/async/ManualClock.h"
#include "tests/support/MusicKitRig.h"

#include <QCoroTask>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace larkspin;

constexpr int kRows = 1000;
const QString kTerm = QStringLiteral("evening");

MusicSong makeSong(const QString& id, int n, std::optional<QString> isrc)
{
    MusicSong song;
    song.id = id;
    // One in ten is not plain ASCII, as in any real catalogue.
    song.title = QStringLiteral("%1 Song %2 (Live at the Arena)").arg(n % 10 == 0 ? u"Caf\u00e9" : u"Evening").arg(n);
    song.artistName = QStringLiteral("The Midnight Owls %1").arg(n % 37);
    song.isrc = std::move(isrc);
    song.url = QUrl(QStringLiteral("https://music.example/us/song/%1").arg(id));
    song.artwork = MusicArtwork{QStringLiteral("https://art.example/%1/{w}x{h}bb.jpg").arg(id)};
    return song;
}

// The controller over the tests' fake framework, with 1,000 library rows and
// 1,000 catalogue rows found through its own searches (so it knows their
// ISRCs): a third of the catalogue shares an ISRC with the library, a tenth
// its title and artist, the rest is new.
struct World {
    World()
    {
        QList<MusicSong> mine;
        QList<MusicSong> theirs;
        for (int i = 0; i < kRows; ++i) {
            const std::optional<QString> libraryISRC =
                i % 4 == 0 ? std::nullopt : std::optional(QStringLiteral("USLIB%1").arg(i, 7, 10, QLatin1Char('0')));
            mine.append(makeSong(QStringLiteral("i.%1").arg(i, 12, 16, QLatin1Char('0')), i, libraryISRC));
            const QString isrc = QStringLiteral("US%1%2").arg(i % 3 == 0 ? u"LIB" : u"CAT").arg(i, 7, 10, QLatin1Char('0'));
            const int n = i % 10 == 1 ? i : kRows + i;
            theirs.append(makeSong(QString::number(1'400'000'000 + i), n, isrc));
        }
        rig.catalog.librarySongsByTerm[kTerm] = mine;
        rig.catalog.catalogSongsByTerm[kTerm] = theirs;
        library = QCoro::waitFor(controller().searchLibrary(kTerm, kRows)).rows();
        catalogue = QCoro::waitFor(controller().searchCatalog(kTerm, kRows)).rows();
        // The ISRCs the controller keeps, for the bare loop to look up as it does.
        for (const MusicSong& song : mine) {
            if (song.isrc) {
                isrcByRow.insert(QStringLiteral("amlib:") + song.id, *song.isrc);
            }
        }
    }
    MusicKitController& controller() { return *rig.controller; }

    QTemporaryDir folder;
    ManualClock clock;
    test::MusicKitRig rig{clock, folder.path()};
    QList<Track> library;
    QList<Track> catalogue;
    QHash<QString, QString> isrcByRow;
};

World& world()
{
    static World w;
    return w;
}

void BM_CatalogueRows(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        const QList<Track> kept = w.controller().catalogueRows(w.catalogue, w.library);
        benchmark::DoNotOptimize(kept.size());
    }
    state.counters["kept"] = double(w.controller().catalogueRows(w.catalogue, w.library).size());
}
BENCHMARK(BM_CatalogueRows)->Unit(benchmark::kMicrosecond);

// The three sets the filter needs, built from the same library rows and
// nothing more.
void BM_BareThreeSets(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        QSet<QString> ids;
        QSet<QString> isrcs;
        QSet<QString> keys;
        for (const Track& row : w.library) {
            ids.insert(row.id.mid(row.id.indexOf(QLatin1Char(':')) + 1));
            if (const auto isrc = w.isrcByRow.constFind(row.id); isrc != w.isrcByRow.constEnd()) {
                isrcs.insert(*isrc);
            }
            keys.insert(row.title.toLower() + QLatin1Char('|') + row.artist.toLower());
        }
        benchmark::DoNotOptimize(ids.size() + isrcs.size() + keys.size());
    }
}
BENCHMARK(BM_BareThreeSets)->Unit(benchmark::kMicrosecond);

struct Resolved {
    QString title;
    QString artist;
};

// 1,000 songs resolved once through the controller (each a catalogue search
// of the fake), so that every later call is a hit.
const QList<Resolved>& resolved()
{
    static const QList<Resolved> songs = [] {
        World& w = world();
        QList<Resolved> out;
        for (int i = 0; i < kRows; ++i) {
            Resolved r{QStringLiteral("Night Drive %1").arg(i), QStringLiteral("Aurora Lane %1").arg(i % 50)};
            MusicSong song;
            song.id = QString::number(1'500'000'000 + i);
            song.title = r.title;
            song.artistName = r.artist;
            w.rig.catalog.catalogSongsByTerm[r.artist + QLatin1Char(' ') + r.title] = {song};
            if (!QCoro::waitFor(w.controller().resolveSongID(r.title, r.artist))) {
                qFatal("a song of the bench did not resolve");
            }
            out.append(r);
        }
        return out;
    }();
    return songs;
}

QCoro::Task<> awaitHits(MusicKitController& controller, const QList<Resolved>& songs, benchmark::State& state)
{
    qsizetype i = 0;
    for (auto _ : state) {
        const Resolved& r = songs.at(i);
        i = (i + 1) % songs.size();
        const std::optional<QString> id = co_await controller.resolveSongID(r.title, r.artist);
        benchmark::DoNotOptimize(id);
    }
}

void BM_ResolveSongIDCacheHit(benchmark::State& state)
{
    const QList<Resolved>& songs = resolved();
    World& w = world();
    const int before = w.rig.catalog.count(QStringLiteral("catalogSongs"));
    QCoro::waitFor(awaitHits(w.controller(), songs, state));
    if (w.rig.catalog.count(QStringLiteral("catalogSongs")) != before) {
        state.SkipWithError("a hit asked the catalogue");
    }
}
BENCHMARK(BM_ResolveSongIDCacheHit)->Unit(benchmark::kNanosecond);

void BM_BareKeyHashAndLookup(benchmark::State& state)
{
    const QList<Resolved>& songs = resolved();
    const MusicCatalogCache::Entries entries = world().controller().songIDCache().entries();
    qsizetype i = 0;
    for (auto _ : state) {
        const Resolved& r = songs.at(i);
        i = (i + 1) % songs.size();
        const QString key = Normalizer::stableHash(r.title.toLower() + QLatin1Char('|') + r.artist.toLower());
        const auto it = entries.constFind(key);
        benchmark::DoNotOptimize(it == entries.constEnd() ? QString() : it->id);
    }
}
BENCHMARK(BM_BareKeyHashAndLookup)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInPrivateHome(argc, argv);
}
