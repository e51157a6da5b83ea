/*
 * Times working out the presented values of every layer in a five-line stack caught mid-advance,
 * beside the same walk copying model values, so the gap between the two is the price of the
 * animations. Each bench builds its tree once and refills one vector.
 */
#include "bench/DesktopLyricsFlowingStack.h"
#include "desktoplyrics/LayerNode.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace larkspin;

using larkspin::bench::flowingStack;
using larkspin::bench::walk;

namespace {

void BM_PresentedFlowingStack(benchmark::State& state)
{
    const LayerPtr stack = flowingStack();
    std::vector<LayerValues> shown;
    // Room for the whole tree, so no pass reallocates: 5 lines of 65 layers, masks included, plus
    // the root make 326.
    shown.reserve(512);
    double t = 0.2;
    for (auto _ : state) {
        shown.clear();
        auto visit = [&](const LayerNode& node) { shown.push_back(presentedValues(node, t)); };
        walk(*stack, visit);
        benchmark::DoNotOptimize(shown.data());
        // Time sweeps from 0.2 to about 0.9 s and restarts, so passes cover animations waiting,
        // running and ended.
        t = t < 0.9 ? t + 0.001 : 0.2;
    }
    state.counters["layers"] = static_cast<double>(shown.size());
    state.counters["animations"] = static_cast<double>(desktopLyricsAnimationCount(*stack));
}
BENCHMARK(BM_PresentedFlowingStack)->Unit(benchmark::kMicrosecond);

// Baseline: the same walk over the same layers taking their model values.
void BM_BareModelWalk(benchmark::State& state)
{
    const LayerPtr stack = flowingStack();
    std::vector<LayerValues> shown;
    shown.reserve(512);
    for (auto _ : state) {
        shown.clear();
        auto visit = [&](const LayerNode& node) { shown.push_back(node.model); };
        walk(*stack, visit);
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["layers"] = static_cast<double>(shown.size());
}
BENCHMARK(BM_BareModelWalk)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
