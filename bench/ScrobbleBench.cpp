// The play log's costs: a qualified closing (two writes in WAL mode) on the
// store's own thread beside a closing that writes nothing (the same hand-off
// to that thread, the bare baseline), and what the main thread pays to issue
// a progress sample or a session end (the source switch's only cost).
#include "core/async/ManualClock.h"
#include "scrobbling/ScrobbleStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace larkspin;
using namespace std::chrono_literals;

ScrobbleTrackDescriptor song(int i)
{
    return {LocalPlaybackSource::localFiles, QStringLiteral("localfile:/music/%1.flac").arg(i),
            QStringLiteral("Song %1").arg(i), QStringLiteral("Artist"), QStringLiteral("Album")};
}

// One session of `played` seconds, then the measured end and its write.
void closing(benchmark::State& state, int played)
{
    QTemporaryDir dir;
    ManualClock clock;
    ScrobbleStore store(dir.path(), clock, [](const QString&, const QString&) {});
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.beginSession(song(++i), clock.nowMs(), false, false);
        for (int s = 1; s <= played; ++s) {
            clock.advance(1s);
            store.updateProgress(s, 200, true, false);
        }
        store.waitForRequests(10'000);
        state.ResumeTiming();
        store.endSession(clock.nowMs(), QStringLiteral("track-change"));
        store.waitForRequests(10'000);
    }
}

void BM_ClosingThatWritesNothing(benchmark::State& state)
{
    closing(state, 5);
}
BENCHMARK(BM_ClosingThatWritesNothing)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_QualifiedClosingWithTwoWrites(benchmark::State& state)
{
    closing(state, 120);
}
BENCHMARK(BM_QualifiedClosingWithTwoWrites)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The main thread's share: the request is posted, never waited for.
void BM_MainThreadIssuesSampleAndEnd(benchmark::State& state)
{
    QTemporaryDir dir;
    ManualClock clock;
    ScrobbleStore store(dir.path(), clock, [](const QString&, const QString&) {});
    int i = 0;
    for (auto _ : state) {
        store.updateProgress(++i, 200, true, false);
        store.endSession(clock.nowMs(), QStringLiteral("source-switch"));
        if (i % 1000 == 0) {
            state.PauseTiming();
            store.waitForRequests(10'000);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MainThreadIssuesSampleAndEnd)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
