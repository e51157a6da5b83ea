#include "desktoplyrics/DesktopLyricsLayout.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

using namespace larkspin;

namespace {

struct Screen {
    FrameRect frame;
    FrameRect visible;
    double safeAreaTop;
};

// A laptop with a menu bar, a dock and a camera housing, a 4K display to its
// right and a portrait display to its left: the controller plans all three
// on every change of the screens, the settings or the playing state.
std::array<Screen, 3> screens{{
    {{0, 0, 1512, 982}, {0, 80, 1512, 869}, 32},
    {{1512, -400, 3840, 2160}, {1512, -400, 3840, 2135}, 0},
    {{-1080, -300, 1080, 1920}, {-1010, -300, 1010, 1895}, 0},
}};

void BM_MetricsOfThreeScreens(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(screens.data());
        for (const Screen& screen : screens) {
            auto metrics = DesktopLyricsLayout::metrics(DesktopLyricsPosition::centre,
                                                        DesktopLyricsCurrentLine::middle,
                                                        DesktopLyricsLineCount::five, DesktopLyricsFontStyle::serif,
                                                        screen.frame, screen.visible, screen.safeAreaTop);
            benchmark::DoNotOptimize(metrics);
        }
    }
}
BENCHMARK(BM_MetricsOfThreeScreens)->Unit(benchmark::kNanosecond);

// Baseline: the least a stage needs, per screen the font size and a
// rounded, centred stage frame of the visible area.
void BM_BareStageOfThreeScreens(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(screens.data());
        for (const Screen& screen : screens) {
            const double fontSize = std::min(std::max(screen.frame.height * 46 / 982, 28.0), 84.0);
            const double width = std::round(screen.visible.width * 0.8465608465608465);
            const double height = std::round(fontSize * 12);
            FrameRect frame{std::round(screen.visible.midX() - width / 2),
                            std::round(screen.visible.y + (screen.visible.height - height) / 2), width, height};
            benchmark::DoNotOptimize(frame);
        }
    }
}
BENCHMARK(BM_BareStageOfThreeScreens)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
