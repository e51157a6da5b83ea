// Every scroll event of the application passes through the trackpad gesture
// service: its cost per event beside a bare loop over the same events that
// only sums and clamps the deltas, and the heap allocations it makes.
#include "core/async/ManualClock.h"
#include "ui/chrome/TrackpadGestureService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

using namespace larkspin;

// Counts the program's heap allocations, C++ and C (Qt's strings go to
// malloc directly), by standing in front of the C library's allocator.
namespace {
std::atomic<long> allocations{0};
}
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void* __libc_calloc(std::size_t n, std::size_t size);
extern "C" void* malloc(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* realloc(void* p, std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
extern "C" void* calloc(std::size_t n, std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

namespace {

using namespace std::chrono_literals;
using Phase = GestureScrollEvent::Phase;

// The events a touchpad sends about every 8 ms: swipes of 48 moves that arm
// and commit, and volume slides of 48 moves, alternating, each begun and ended.
std::vector<GestureScrollEvent> gestures(QWindow* window)
{
    std::vector<GestureScrollEvent> events;
    for (int g = 0; g < 8; ++g) {
        const bool slide = g % 2 == 1;
        const double sign = g % 4 < 2 ? 1 : -1;
        events.push_back({.window = window, .precise = true, .phase = Phase::began});
        for (int i = 0; i < 48; ++i) {
            const double step = sign * (1.5 + (i % 5) * 0.5);
            events.push_back({.window = window,
                              .precise = true,
                              .phase = Phase::changed,
                              .dx = slide ? 0.3 : step,
                              .dy = slide ? step : 0.4});
        }
        events.push_back({.window = window, .precise = true, .phase = Phase::ended});
    }
    return events;
}

// The moves alone, for the path every event but the first and last takes.
std::vector<GestureScrollEvent> movesOnly(const std::vector<GestureScrollEvent>& all)
{
    std::vector<GestureScrollEvent> moves;
    std::copy_if(all.begin(), all.end(), std::back_inserter(moves),
                 [](const GestureScrollEvent& e) { return e.phase == Phase::changed; });
    return moves;
}

struct World {
    // Never dereferenced: the service compares window pointers.
    int tag = 0;
    QWindow* window = reinterpret_cast<QWindow*>(&tag);
    ManualClock clock;
    double volume = 0.5;
    int skips = 0;
    TrackpadGestureService service{
        clock,
        TrackpadGestureService::Callbacks{
            .isGestureWindow = [this](QWindow* w) { return w == window; },
            .isEnabled = [] { return true; },
            .onNext = [this] { ++skips; },
            .onPrevious = [this] { ++skips; },
            .volumeBase = [this](QWindow*) { return std::optional<double>(volume); },
            .onVolumeChange = [this](double level) { volume = level; },
        },
        Haptics{},
        // The app's log takes the line; here it is only looked at.
        [](const QString& message, const QString&) { benchmark::DoNotOptimize(message.size()); },
    };

    void tick() { clock.setNow(clock.now() + 8ms); }
};

// Runs the events once more and returns the allocations per event made there.
double allocationsPerEvent(World& world, const std::vector<GestureScrollEvent>& events)
{
    const long before = allocations.load();
    for (const auto& e : events) {
        world.tick();
        world.service.observe(e);
    }
    return double(allocations.load() - before) / double(events.size());
}

void BM_ObserveWholeGestures(benchmark::State& state)
{
    World world;
    const auto events = gestures(world.window);
    for (auto _ : state) {
        for (const auto& e : events) {
            world.tick();
            world.service.observe(e);
        }
    }
    benchmark::DoNotOptimize(world.skips);
    state.SetItemsProcessed(state.iterations() * std::int64_t(events.size()));
    state.counters["allocs/event"] = allocationsPerEvent(world, events);
}
BENCHMARK(BM_ObserveWholeGestures);

void BM_ObserveMoves(benchmark::State& state)
{
    World world;
    const auto all = gestures(world.window);
    const auto moves = movesOnly(all);
    // One long gesture over the same moves: each pass first sends its begin.
    const GestureScrollEvent begin{.window = world.window, .precise = true, .phase = Phase::began};
    for (auto _ : state) {
        world.service.observe(begin);
        for (const auto& e : moves) {
            world.tick();
            world.service.observe(e);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(moves.size()));
    world.service.observe(begin);
    state.counters["allocs/event"] = allocationsPerEvent(world, moves);
}
BENCHMARK(BM_ObserveMoves);

// Baseline: the same events through a loop that only sums each gesture's
// deltas and clamps them, as the least any reader of them must do.
void BM_BareLoopOverTheEvents(benchmark::State& state)
{
    World world;
    const auto events = gestures(world.window);
    double x = 0;
    double y = 0;
    double shown = 0;
    for (auto _ : state) {
        for (const auto& e : events) {
            world.tick();
            if (e.phase == Phase::began) {
                x = y = 0;
            } else if (e.phase == Phase::changed) {
                x += e.dx;
                y += e.dy;
                shown = std::clamp(x * 0.25, -18.0, 18.0) + std::clamp(y / 160, 0.0, 1.0);
            }
            benchmark::DoNotOptimize(shown);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(events.size()));
}
BENCHMARK(BM_BareLoopOverTheEvents);

} // namespace

BENCHMARK_MAIN();
