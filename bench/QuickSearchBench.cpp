// Quick search's costs that the user waits for: one keystroke over 20,000
// candidate tracks in the instant tier until the rows are published, with a
// bare baseline from the same run: one pass testing the typed word against
// every title and artist, case-insensitively, which any instant match must do.
#include "bench/QuickSearchWorld.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace larkspin;

constexpr int kCandidates = 20000;

// Typing "artist 1", one character after the other, then deleting back.
const QStringList& keystrokes()
{
    static const QStringList strokes = [] {
        const QString word = QStringLiteral("artist 12");
        QStringList out;
        for (qsizetype i = 1; i <= word.size(); ++i)
            out << word.left(i);
        return out;
    }();
    return strokes;
}

void BM_KeystrokeToRows(benchmark::State& state)
{
    QuickSearchWorld world(kCandidates);
    qsizetype i = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        world.model->setQuery(keystrokes()[i++ % keystrokes().size()]);
        rows += world.model->rows().size();
    }
    benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_KeystrokeToRows)->Unit(benchmark::kMillisecond);

// Whole queries that share no word, as pasted: nothing to narrow.
void BM_WholeQueryToRows(benchmark::State& state)
{
    QuickSearchWorld world(kCandidates);
    const QStringList queries{QStringLiteral("artist 12"), QStringLiteral("song hall")};
    qsizetype i = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        world.model->setQuery(queries[i++ % queries.size()]);
        rows += world.model->rows().size();
    }
    benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_WholeQueryToRows)->Unit(benchmark::kMillisecond);

void BM_BareMatchPass(benchmark::State& state)
{
    const QList<Track> tracks = QuickSearchWorld::candidates(kCandidates);
    qsizetype i = 0;
    qsizetype hits = 0;
    for (auto _ : state) {
        const QString token = keystrokes()[i++ % keystrokes().size()].toLower();
        for (const Track& track : tracks)
            hits += track.title.contains(token, Qt::CaseInsensitive) || track.artist.contains(token, Qt::CaseInsensitive);
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_BareMatchPass)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
